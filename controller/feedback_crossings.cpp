/*
 * Each row keeps the time its value was last told and the time a turn last arrived, and from these
 * decides whether it is unsettled. Due hands back the unsettled rows whose control has been still
 * for kStillMs and clears them. NextDueMs gives the earliest such moment, for a timer.
 */
#include "controller/feedback_crossings.h"

#include <algorithm>
#include <chrono>

int64_t SteadyNowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void FeedbackCrossings::Told(int row, int64_t nowMs) {
    const auto r = static_cast<std::size_t>(row);
    toldMs[r] = nowMs;
    // A value told too soon after a turn may fall in the dead time: a turn at 1000 and a value
    // told at 1200 leave the row unsettled, while one told at 1250 does not.
    if (turnedMs[r] && nowMs - *turnedMs[r] < kStillMs)
        unsettled[r] = true;
}

void FeedbackCrossings::TurnArrived(int row, int64_t nowMs) {
    const auto r = static_cast<std::size_t>(row);
    turnedMs[r] = nowMs;
    // A turn within 100 ms of a value told may have crossed it on the wire; exactly 100 still
    // counts.
    if (toldMs[r] && nowMs - *toldMs[r] <= kRoundTripMs)
        unsettled[r] = true;
}

void FeedbackCrossings::Doubted(int row, int64_t nowMs) {
    const auto r = static_cast<std::size_t>(row);
    // It may have been a turn: the control is to be still before its value goes.
    turnedMs[r] = nowMs;
    unsettled[r] = true;
}

std::vector<int> FeedbackCrossings::Due(int64_t nowMs) {
    std::vector<int> due;
    for (int row = 0; row < kParamCount; ++row) {
        const auto r = static_cast<std::size_t>(row);
        // An unsettled row has always been turned (or doubted, as if turned).
        if (!unsettled[r] || nowMs - *turnedMs[r] < kStillMs)
            continue;
        unsettled[r] = false;
        toldMs[r] = nowMs;
        due.push_back(row);
    }
    return due;
}

std::optional<int64_t> FeedbackCrossings::NextDueMs() const {
    std::optional<int64_t> next;
    for (std::size_t r = 0; r < unsettled.size(); ++r)
        if (unsettled[r])
            next = std::min(next.value_or(*turnedMs[r] + kStillMs), *turnedMs[r] + kStillMs);
    return next;
}
