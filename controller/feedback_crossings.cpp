#include "controller/feedback_crossings.h"

#include <chrono>

int64_t SteadyNowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void FeedbackCrossings::Told(int row, int64_t nowMs) {
    lastSentMs[static_cast<std::size_t>(row)] = nowMs;
}

bool FeedbackCrossings::TurnArrived(int row, int64_t nowMs) {
    std::optional<int64_t>& sent = lastSentMs[static_cast<std::size_t>(row)];
    const bool crossed = sent && nowMs - *sent <= kRoundTripMs;
    if (crossed)
        sent = nowMs;
    return crossed;
}
