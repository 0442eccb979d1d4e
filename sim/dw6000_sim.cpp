#include "sim/dw6000_sim.h"

#include <random>
#include <set>
#include <string_view>

namespace {
constexpr uint8_t kKorgId = 0x42;
constexpr uint8_t kDw6000Id = 0x04;
constexpr uint8_t kDataSaveRequest = 0x10;
constexpr uint8_t kWriteRequest = 0x11;
constexpr uint8_t kWriteCompleted = 0x21;
constexpr uint8_t kWriteError = 0x22;
constexpr uint8_t kDataDump = 0x40;
constexpr uint8_t kParameterChange = 0x41;
constexpr uint32_t kProgramSeed = 6000;
// Program 11's MG Delay: a value a factory program could have and a limit of 3 would
// clamp, in the patch playing at start.
constexpr uint8_t kFirstProgramMgDelay = 11;

// A patch with every field within its panel range and every other bit 0. The value is
// taken modulo the range from the raw generator output, which is the same on every
// standard library (the distributions are not). One draw a field: a field's range sets
// its own values only.
Dw6000Patch RandomPatch(std::mt19937& generator) {
    Dw6000Patch patch{};
    for (const Dw6000Field& field : Dw6000Fields()) {
        const auto code = generator() % static_cast<uint32_t>(field.maxValue + 1);
        patch[static_cast<size_t>(field.byte)] |= static_cast<uint8_t>(code << field.Shift());
    }
    return patch;
}

// The waveform expansion's bits of a program: byte 1 bits 6-5 and byte 2 bit 6 hold
// 1-7 in turn (program 0 has 1, program 6 has 7, program 7 has 1 again), never all 0.
void AddExpansionBits(Dw6000Patch& patch, int program) {
    const int pattern = program % 7 + 1;
    patch[1] |= static_cast<uint8_t>((pattern & 0x3) << 5);
    patch[2] |= static_cast<uint8_t>((pattern >> 2) << 6);
}
// The bits of a patch byte that no parameter holds (bit 7 included: MIDI data never sets it).
uint8_t UnheldBits(int byte) {
    uint8_t held = 0;
    for (const Dw6000Field& field : Dw6000Fields())
        if (field.byte == byte)
            held |= field.mask;
    return static_cast<uint8_t>(~held);
}
} // namespace

std::string DescribeMidiSettings(const Dw6000Settings& settings) {
    const int nibble = settings.sysexOnChannel ? settings.channel - 1 : 0;
    return "channel " + std::to_string(settings.channel) + ", OMNI " +
           (settings.omni ? "on" : "off") + ", SysEx format byte 3" + "0123456789ABCDEF"[nibble] +
           " only";
}

std::string Dw6000ProgramName(int program) {
    return std::to_string(program / 8 + 1) + std::to_string(program % 8 + 1);
}

int Dw6000ProgramFromName(const std::string& name) {
    if (name.size() != 2 || name[0] < '1' || name[0] > '8' || name[1] < '1' || name[1] > '8')
        return -1;
    return (name[0] - '1') * 8 + (name[1] - '1');
}

Dw6000Sim::Dw6000Sim(Dw6000Settings settings_) : settings(settings_) {
    std::mt19937 generator(kProgramSeed);
    std::set<Dw6000Patch> seen;
    for (Dw6000Patch& program : programs) {
        do
            program = RandomPatch(generator);
        while (!seen.insert(program).second);
    }
    for (const Dw6000Field& field : Dw6000Fields())
        if (std::string_view(field.name) == "MG Delay")
            programs[0][field.byte] = static_cast<uint8_t>((programs[0][field.byte] & ~field.mask) |
                                                           (kFirstProgramMgDelay << field.Shift()));
    if (settings.expansionBits)
        for (int p = 0; p < kProgramCount; ++p)
            AddExpansionBits(programs[static_cast<size_t>(p)], p);
    editBuffer = programs[0];
}

const Dw6000Patch& Dw6000Sim::Program(int program) const {
    return programs.at(static_cast<size_t>(program));
}

MidiMessages Dw6000Sim::Receive(const uint8_t* data, size_t size, Time now) {
    MidiMessages replies;
    for (std::span<const uint8_t> message : SplitMidiMessages(data, size))
        Handle(message, now, replies);
    return replies;
}

MidiMessages Dw6000Sim::SelectProgram(int program) {
    currentProgram = program % kProgramCount;
    editBuffer = programs[static_cast<size_t>(currentProgram)];
    return {{static_cast<uint8_t>(0xC0 | (settings.channel - 1)),
             static_cast<uint8_t>(currentProgram)}};
}

void Dw6000Sim::SetOnPanel(int field, int value) {
    const Dw6000Field& f = Dw6000Fields().at(static_cast<size_t>(field));
    uint8_t& byte = editBuffer[static_cast<size_t>(f.byte)];
    byte = static_cast<uint8_t>((byte & ~f.mask) | ((value << f.Shift()) & f.mask));
}

std::vector<std::string> Dw6000Sim::TakeLog() {
    std::vector<std::string> taken;
    taken.swap(log);
    return taken;
}

std::vector<std::string> Dw6000Sim::DescribeEditBuffer() const {
    std::vector<std::string> lines;
    for (const Dw6000Field& field : Dw6000Fields())
        lines.push_back(std::string(field.name) + " = " +
                        field.Text(editBuffer[static_cast<size_t>(field.byte)]));
    return lines;
}

uint8_t Dw6000Sim::FormatByte() const {
    return static_cast<uint8_t>(0x30 | (settings.sysexOnChannel ? settings.channel - 1 : 0));
}

MidiMessage Dw6000Sim::Reply(std::initializer_list<uint8_t> body) const {
    MidiMessage reply = {0xF0, kKorgId, FormatByte(), kDw6000Id};
    for (uint8_t b : body)
        reply.push_back(b);
    reply.push_back(0xF7);
    return reply;
}

void Dw6000Sim::Ignore(std::span<const uint8_t> message, const char* why) {
    log.push_back(std::string("ignored ") + HexBytes(message) + " (" + why + ")");
}

void Dw6000Sim::Handle(std::span<const uint8_t> message, Time now, MidiMessages& replies) {
    const uint8_t status = message[0];
    if (status == 0xF0) {
        HandleSysex(message, now, replies);
        return;
    }
    if ((status & 0xF0) != 0xC0)
        return; // notes, controllers and bends make sound, not state
    if (!settings.omni && (status & 0x0F) != settings.channel - 1) {
        Ignore(message, "program change for another channel, OMNI off");
        return;
    }
    // A request during an earlier load still gets the sound before that one.
    if (now >= loadedAt)
        soundBefore = editBuffer;
    loadedAt = now + settings.loadTime;
    currentProgram = message[1] % kProgramCount;
    editBuffer = programs[static_cast<size_t>(currentProgram)];
    log.push_back("program change " + std::to_string(message[1]) + ": program " +
                  Dw6000ProgramName(currentProgram));
}

void Dw6000Sim::HandleSysex(std::span<const uint8_t> message, Time now, MidiMessages& replies) {
    const size_t size = message.size(); // F0 ... F7, all between them data bytes
    if (size < 4 || message[1] != kKorgId) {
        Ignore(message, "not for a Korg instrument");
        return;
    }
    if (message[2] == 0x40 && size == 4) {
        // Its own form of the request, whatever its reading and channel; the answer carries
        // its format byte.
        replies.push_back(Reply({}));
        log.push_back("device id request: answered");
        return;
    }
    if ((message[2] & 0xF0) != 0x30 || size < 6 || message[3] != kDw6000Id) {
        Ignore(message, "not for a DW-6000");
        return;
    }
    if (message[2] != FormatByte()) {
        Ignore(message, settings.sysexOnChannel ? "format byte not 3n of its channel"
                                                : "format byte not 30");
        return;
    }
    const uint8_t function = message[4];
    if (function == kDataSaveRequest && size == 6) {
        if (++dataRequestsReceived == settings.dropDataRequest) {
            Ignore(message, "dropped, as --drop-data-request asks");
            return;
        }
        const bool loading = now < loadedAt;
        const Dw6000Patch& sound = loading ? soundBefore : editBuffer;
        MidiMessage dump = {0xF0, kKorgId, FormatByte(), kDw6000Id, kDataDump};
        dump.insert(dump.end(), sound.begin(), sound.end());
        dump.push_back(0xF7);
        replies.push_back(std::move(dump));
        log.push_back(loading ? "data save request: sent the sound before the program change "
                                "(its program is still loading)"
                              : "data save request: sent the edit buffer");
    } else if (function == kParameterChange && size == 8) {
        if (++paramChangesReceived == settings.dropParamChange) {
            Ignore(message, "dropped, as --drop-param-change asks");
            return;
        }
        const uint8_t byte = message[5];
        if (byte >= kDw6000PatchSize) {
            Ignore(message, "no such patch byte");
            return;
        }
        // The whole byte, its partner's and unheld bits too, unless an expansion keeps those.
        const uint8_t kept = settings.expansionKeepsBank ? UnheldBits(byte) : 0;
        editBuffer[byte] = static_cast<uint8_t>((message[6] & ~kept) | (editBuffer[byte] & kept));
        log.push_back(DescribePatchByte(editBuffer, byte));
    } else if (function == kWriteRequest && size == 7) {
        const uint8_t program = message[5];
        if (program >= kProgramCount) {
            Ignore(message, "no such program");
            return;
        }
        if (settings.writeProtected) {
            replies.push_back(Reply({kWriteError}));
            log.push_back("write request for program " + Dw6000ProgramName(program) +
                          ": refused, write protected");
            return;
        }
        programs[program] = editBuffer; // every bit, as the edit buffer holds it
        currentProgram = program;
        replies.push_back(Reply({kWriteCompleted}));
        log.push_back("write request: edit buffer written to program " +
                      Dw6000ProgramName(program));
    } else if (function == kDataDump) {
        // The service manual lists no data load: a dump is only ever sent by it.
        Ignore(message, "the DW-6000 loads no data dump");
    } else {
        Ignore(message, "unknown or malformed DW-6000 message");
    }
}
