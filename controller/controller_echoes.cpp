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
    // A newer value for the same control still on its way: this one is stale, whether
    // returning or a turn that crossed it.
    const bool newerOnItsWay = std::any_of(found + 1, waiting.end(), [&](const Waiting& w) {
        return w.message[0] == message[0] && w.message[1] == message[1];
    });
    // Those sent before it would have come back first.
    for (auto skipped = waiting.begin(); skipped != found; ++skipped)
        Lost();
    waiting.erase(waiting.begin(), found + 1);
    Back();
    if (looped)
        return true;
    // A row's stale value taken for a return costs nothing: the caller sends the editor's
    // value again once the control is still. A button's press taken for one would be lost.
    if (holds)
        return *holds || newerOnItsWay;
    return lastSent[{message[0], message[1]}] == message[2];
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
