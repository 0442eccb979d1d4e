// Anything heard on the inputs, at any time, while the instruments are looked for: the
// search sends only the identity requests and data save requests, only to the outputs it
// was given, and ends once its timers have run out.
#include "fuzz/fuzz_check.h"
#include "instrument_finder/instrument_search.h"
#include "synth/dw6000_sysex.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

const std::vector<std::string> kOutputs{"A", "B", "C"};
const std::vector<std::string> kInputs{"a", "b", "c"};
constexpr int kChannel = 4;

class Wire : public InstrumentSearch::Wire {
public:
    int sends = 0;
    bool timing = false;
    void Send(const std::string& output, std::span<const uint8_t> message) override {
        FUZZ_CHECK(std::ranges::find(kOutputs, output) != kOutputs.end());
        const bool identity = std::ranges::equal(message, kDw6000IdRequest) ||
                              std::ranges::equal(message, kBcr2000IdRequest);
        // In either SysEx form, on the editor's channel.
        const bool dumpRequest = std::ranges::equal(message, DumpRequestMessage(0)) ||
                                 std::ranges::equal(message, DumpRequestMessage(kChannel));
        FUZZ_CHECK(identity || dumpRequest);
        ++sends;
    }
    void StartTimer(int) override { timing = true; }
    void Finished() override { timing = false; }
};

} // namespace

// Each event: one byte (its low bits choose the input, bit 7 a timer instead), one byte
// of time passed, one byte of length, then the message.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    Wire wire;
    InstrumentSearch search(wire);
    int64_t now = 0;
    search.Start(kOutputs, now, kChannel);
    std::size_t at = 0;
    while (at + 3 <= size && search.Running()) {
        const uint8_t kind = data[at];
        now += data[at + 1];
        const std::size_t length = std::min<std::size_t>(data[at + 2], size - at - 3);
        const std::vector<uint8_t> message(data + at + 3, data + at + 3 + length);
        at += 3 + length;
        if (kind & 0x80)
            search.TimerDue(now);
        else
            search.Heard(kInputs[kind % kInputs.size()], message, now);
    }
    // 3 outputs twice, two confirmations and two data save requests twice: far fewer.
    for (int tick = 0; tick < 100 && search.Running(); ++tick)
        search.TimerDue(now += 300);
    FUZZ_CHECK(!search.Running());
    FUZZ_CHECK(!wire.timing);
    FUZZ_CHECK(wire.sends <= 2 * (3 * 2 + 2 + 2));
    return 0;
}
