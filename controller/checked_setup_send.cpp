#include "controller/checked_setup_send.h"

#include <array>

namespace {

// F0 00 20 32 <device> <model> 20 <index high> <index low> <text> F7
bool IsBclLine(const std::vector<uint8_t>& m) {
    return m.size() >= 10 && m[0] == 0xF0 && m[1] == 0x00 && m[2] == 0x20 && m[3] == 0x32 &&
           m[6] == 0x20 && m.back() == 0xF7;
}

} // namespace

std::string BclErrorMeaning(int code) {
    static constexpr std::array<const char*, 24> kMeanings = {
        "no error",           "unknown token",        "data without token",
        "argument missing",   "wrong device",         "wrong revision",
        "missing revision",   "internal error",       "mode missing",
        "bad item index",     "not a number",         "value out of range",
        "invalid argument",   "invalid command",      "wrong number of arguments",
        "too much data",      "already defined",      "preset missing",
        "preset too complex", "wrong preset",         "preset too new",
        "preset check",       "line out of sequence", "wrong context"};
    if (code >= 0 && code < static_cast<int>(kMeanings.size()))
        return kMeanings[static_cast<std::size_t>(code)];
    return "an error the controller does not document";
}

CheckedSetupSend::CheckedSetupSend(std::vector<std::vector<uint8_t>> messages_)
    : messages(std::move(messages_)) {}

CheckedSendStep CheckedSetupSend::Start() {
    next = 0;
    bclLines = 0;
    state = CheckedSendStep::Waiting;
    return SendOn();
}

CheckedSendStep CheckedSetupSend::SendOn() {
    CheckedSendStep step;
    while (next < messages.size()) {
        step.send.push_back(next);
        if (IsBclLine(messages[next])) {
            waiting = next++;
            return step;
        }
        ++next;
    }
    state = step.state = CheckedSendStep::Done;
    step.text = "The BCR2000 was programmed with " + std::to_string(bclLines) +
                (bclLines == 1 ? " line." : " lines.");
    return step;
}

std::string CheckedSetupSend::Quoted(std::size_t message) const {
    const std::vector<uint8_t>& m = messages[message];
    return "line " + std::to_string(message + 1) + ", \"" +
           std::string(m.begin() + 9, m.end() - 1) + "\"";
}

CheckedSendStep CheckedSetupSend::Received(std::span<const uint8_t> m) {
    // F0 00 20 32 <device> <model> 21 <index high> <index low> <error> F7
    const bool answer = m.size() == 11 && m[0] == 0xF0 && m[1] == 0x00 && m[2] == 0x20 &&
                        m[3] == 0x32 && m[6] == 0x21 && m[10] == 0xF7;
    if (state != CheckedSendStep::Waiting || !answer || m[7] != messages[waiting][7] ||
        m[8] != messages[waiting][8])
        return {{}, state, {}};
    if (const int error = m[9]; error != 0) {
        state = CheckedSendStep::Failed;
        return {{},
                state,
                "The BCR2000 refused " + Quoted(waiting) + ": " + BclErrorMeaning(error) +
                    " (error " + std::to_string(error) + "). The send stopped there."};
    }
    ++bclLines;
    return SendOn();
}

CheckedSendStep CheckedSetupSend::TimedOut() {
    if (state != CheckedSendStep::Waiting)
        return {{}, state, {}};
    state = CheckedSendStep::Failed;
    return {
        {}, state, "The BCR2000 did not answer " + Quoted(waiting) + ". The send stopped there."};
}
