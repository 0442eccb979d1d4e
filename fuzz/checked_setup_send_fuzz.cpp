// Any bytes from the controller, cut into messages at each 0xF7 (0xF5 standing for a
// timeout), through the checked set-up send of a short file. Each message is handed out
// once a try, in order, only while the send waits; a timeout starts the file again from
// its first message, twice at most, except after the $end line, whose answer is not
// counted on: there it ends the send as done; it is done only with every message sent,
// and every end says why.
#include "controller/bcl_message.h"
#include "controller/checked_setup_send.h"
#include "fuzz/fuzz_check.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const std::vector<std::vector<uint8_t>> kFile = {
        BclMessage(0, "$rev R1"), {0xF0, 0x7E, 0x00, 0xF7}, BclMessage(1, "$button 45"),
        BclMessage(2, "$end")};
    CheckedSetupSend send(kFile);
    std::size_t expected = 0;
    CheckedSendStep::State state = CheckedSendStep::Waiting;
    int retries = 0;
    const auto check = [&](const CheckedSendStep& step) {
        FUZZ_CHECK(state == CheckedSendStep::Waiting || (step.send.empty() && step.state == state));
        for (const std::size_t sent : step.send)
            FUZZ_CHECK(sent == expected++);
        FUZZ_CHECK(step.state != CheckedSendStep::Done || expected == kFile.size());
        FUZZ_CHECK((step.state == state) || !step.text.empty());
        state = step.state;
    };
    check(send.Start());
    std::vector<uint8_t> message;
    for (std::size_t k = 0; k < size; ++k) {
        if (data[k] == 0xF5) {
            const CheckedSendStep step = send.TimedOut();
            // Waiting for the answer to $end, the file's last line.
            if (state == CheckedSendStep::Waiting && expected == kFile.size())
                FUZZ_CHECK(step.state == CheckedSendStep::Done);
            if (state == CheckedSendStep::Waiting && step.state == CheckedSendStep::Waiting) {
                FUZZ_CHECK(++retries <= kBclSendRetries);
                expected = 0;
            }
            check(step);
            message.clear();
            continue;
        }
        message.push_back(data[k]);
        if (data[k] == 0xF7) {
            check(send.Received(message));
            message.clear();
        }
    }
    return 0;
}
