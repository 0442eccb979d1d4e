// The editor's own messages coming back from the controller, against any interleaving of
// messages sent and messages arriving, at any times: a message is taken for one of the
// editor's own only when an equal one was sent within a round trip, and never more often
// than it was sent.
#include "controller/controller_echoes.h"
#include "fuzz/fuzz_check.h"

#include <map>
#include <optional>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    ControllerEchoes echoes;
    std::map<ControllerEchoes::Message, std::vector<int64_t>> sent; // when each was sent
    std::map<ControllerEchoes::Message, std::size_t> returned;
    int64_t now = 0;
    // Each record: what happens (bit 0: arrives rather than sent; bits 1-2: none, the
    // editor does not hold its value, it does), the milliseconds since the last record,
    // and the message.
    for (std::size_t at = 0; at + 5 <= size; at += 5) {
        const uint8_t what = data[at];
        now += data[at + 1];
        const ControllerEchoes::Message message = {data[at + 2], data[at + 3], data[at + 4]};
        if ((what & 1) == 0) {
            echoes.Sent(message, now);
            sent[message].push_back(now);
            continue;
        }
        const int holdsCode = (what >> 1) & 3;
        const std::optional<bool> holds =
            holdsCode == 0 ? std::nullopt : std::optional<bool>(holdsCode == 2);
        if (!echoes.Returned(message, now, holds))
            continue;
        const std::vector<int64_t>& times = sent[message];
        FUZZ_CHECK(!times.empty() && now - times.back() <= ControllerEchoes::kReturnMs);
        FUZZ_CHECK(++returned[message] <= times.size());
    }
    return 0;
}
