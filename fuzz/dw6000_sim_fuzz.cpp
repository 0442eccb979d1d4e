// The simulated DW-6000 receiving any bytes, on any channel, in either reading of its
// format byte, OMNI on or off, write protected or not: whatever it answers is a whole
// SysEx message of data bytes, and its edit buffer and programs hold only data bytes, so a
// dump it sends is always valid MIDI.
#include "fuzz/fuzz_check.h"
#include "sim/dw6000_sim.h"

namespace {

void CheckPatch(const Dw6000Patch& patch) {
    for (uint8_t byte : patch)
        FUZZ_CHECK(byte < 0x80);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    Dw6000Settings settings;
    settings.channel = (data[0] & 0x0F) + 1;
    settings.sysexOnChannel = data[0] & 0x10;
    settings.writeProtected = data[0] & 0x20;
    settings.omni = data[0] & 0x40;
    Dw6000Sim synth(settings);

    for (const MidiMessage& reply : synth.Receive(data + 1, size - 1)) {
        FUZZ_CHECK(reply.size() >= 5 && reply.front() == 0xF0 && reply.back() == 0xF7);
        FUZZ_CHECK(reply[1] == 0x42 &&
                   reply[2] == (settings.sysexOnChannel ? 0x30 | (settings.channel - 1) : 0x30) &&
                   reply[3] == 0x04);
        for (std::size_t i = 1; i + 1 < reply.size(); ++i)
            FUZZ_CHECK(reply[i] < 0x80);
    }
    CheckPatch(synth.EditBuffer());
    for (int program = 0; program < Dw6000Sim::kProgramCount; ++program)
        CheckPatch(synth.Program(program));
    FUZZ_CHECK(synth.CurrentProgram() >= 0 && synth.CurrentProgram() < Dw6000Sim::kProgramCount);
    synth.DescribeEditBuffer();
    synth.TakeLog();
    return 0;
}
