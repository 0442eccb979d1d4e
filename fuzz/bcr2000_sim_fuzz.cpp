// The simulated BCR2000 receiving any bytes: BCL lines of any text, in any order, and
// control changes, with either reading of its firmware. Every reply it sends is
// well-formed, and whatever its controls were programmed to, turning each at every speed
// and pressing each of them sends only well-formed control changes, and each control
// keeps its value within its range.
#include "fuzz/fuzz_check.h"
#include "sim/bcr2000_sim.h"

namespace {

void CheckControlChanges(const MidiMessages& messages, int channel) {
    for (const MidiMessage& m : messages) {
        FUZZ_CHECK(m.size() == 3 && m[0] == (0xB0 | (channel - 1)));
        FUZZ_CHECK(m[1] < 0x80 && m[2] < 0x80);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    Bcr2000Sim bcr;
    // Half the inputs meet the strict reading of the firmware.
    if (size % 2 == 1) {
        bcr.RefuseOffAsValue2();
        bcr.LeaveEndUnanswered();
    }
    for (const MidiMessage& reply : bcr.Receive(data, size)) {
        FUZZ_CHECK(reply.size() == 11 && reply.front() == 0xF0 && reply.back() == 0xF7);
        FUZZ_CHECK(reply[1] == 0x00 && reply[2] == 0x20 && reply[3] == 0x32 && reply[6] == 0x21);
        for (std::size_t i = 1; i + 1 < reply.size(); ++i)
            FUZZ_CHECK(reply[i] < 0x80);
    }
    bcr.TakeLog();
    bcr.DescribeControls();

    for (int n = 1; n <= Bcr2000Sim::kEncoderCount; ++n) {
        for (int speed = 1; speed <= Bcr2000Sim::kSpeedCount; ++speed) {
            for (int detents : {1, -3, 64, -200}) {
                CheckControlChanges(bcr.Turn(n, detents, speed), bcr.Encoder(n).channel);
                const BcrEncoder& e = bcr.Encoder(n);
                FUZZ_CHECK(!e.programmed || (e.value >= e.Low() && e.value <= e.High()));
            }
        }
    }
    for (int n = 1; n <= Bcr2000Sim::kButtonCount; ++n) {
        for (int press = 0; press < 3; ++press) {
            CheckControlChanges(bcr.Press(n), bcr.Button(n).channel);
            CheckControlChanges(bcr.Release(n), bcr.Button(n).channel);
        }
    }
    return 0;
}
