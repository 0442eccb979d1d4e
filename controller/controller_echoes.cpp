#include "controller/controller_echoes.h"

#include <algorithm>

void ControllerEchoes::Sent(const Message& message, int64_t nowMs) {
    Expire(nowMs);
    if (waiting.size() == kMostWaiting) {
        waiting.pop_front();
        Lost();
    }
    waiting.push_back({message, nowMs});
    lastSent[{message[0], message[1]}] = message[2];
}

bool ControllerEchoes::Returned(const Message& message, int64_t nowMs, std::optional<bool> holds) {
    Expire(nowMs);
    const auto found = std::find_if(waiting.begin(), waiting.end(),
                                    [&](const Waiting& w) { return w.message == message; });
    if (found == waiting.end())
        return false;
    // Those sent before it would have come back first.
    for (auto skipped = waiting.begin(); skipped != found; ++skipped)
        Lost();
    waiting.erase(waiting.begin(), found + 1);
    Back();
    return looped || holds.value_or(lastSent[{message[0], message[1]}] == message[2]);
}

void ControllerEchoes::Expire(int64_t nowMs) {
    while (!waiting.empty() && nowMs - waiting.front().sentMs > kReturnMs) {
        waiting.pop_front();
        Lost();
    }
}

void ControllerEchoes::Lost() {
    returnedInRow = 0;
    if (++lostInRow >= kLoopEvidence)
        looped = false;
}

void ControllerEchoes::Back() {
    lostInRow = 0;
    if (++returnedInRow >= kLoopEvidence)
        looped = true;
}
