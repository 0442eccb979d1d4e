#include "controller/feedback_crossings.h"

#include <chrono>

int64_t SteadyNowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void FeedbackCrossings::Told(int row, int64_t nowMs) {
    Row& r = rows[static_cast<std::size_t>(row)];
    r.told = ++order;
    r.lastSentMs = nowMs;
    r.sent = true;
}

bool FeedbackCrossings::TurnArrived(int row, int64_t nowMs) {
    Row& r = rows[static_cast<std::size_t>(row)];
    const bool crossed = r.told > r.heard || (r.sent && nowMs - r.lastSentMs <= kRoundTripMs);
    r.heard = ++order;
    if (crossed)
        r.lastSentMs = nowMs;
    return crossed;
}
