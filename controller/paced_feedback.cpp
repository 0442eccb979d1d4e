/*
 * Add either sends rows at once or queues them, with each row at most once. Go sends the queue's
 * front when kGapUs has passed and the port is ready, arming the timer for the rest; Due resumes
 * Go.
 */
#include "controller/paced_feedback.h"

#include <utility>

PacedFeedback::PacedFeedback(Clock clock_, Arm arm_, Send send_, Ready ready_)
    : clock(std::move(clock_)), arm(std::move(arm_)), send(std::move(send_)),
      ready(std::move(ready_)) {}

void PacedFeedback::Add(const std::bitset<kParamCount>& rows, bool wholePatch) {
    const bool idle = line.empty();
    // Single rows skip pacing only while nothing waits.
    if (!wholePatch && idle) {
        for (int row = 0; row < kParamCount; ++row)
            if (rows.test(static_cast<std::size_t>(row)))
                send(row);
        return;
    }
    for (int row = 0; row < kParamCount; ++row) {
        const auto bit = static_cast<std::size_t>(row);
        if (rows.test(bit) && !inLine.test(bit)) {
            line.push_back(row);
            inLine.set(bit);
        }
    }
    // The first of a line goes at once.
    if (idle)
        lastSentUs.reset();
    if (!armed)
        Go();
}

void PacedFeedback::Due() {
    armed = false;
    Go();
}

void PacedFeedback::Go() {
    if (line.empty())
        return;
    const int64_t now = clock();
    // If the last send was at 10000 µs and it is now 10400 µs, the timer is armed for 600 µs.
    if (lastSentUs && now - *lastSentUs < kGapUs) {
        arm(*lastSentUs + kGapUs - now);
        armed = true;
        return;
    }
    // Not ready leaves armed false and no timer running, so the next Add restarts the line.
    if (!ready())
        return;
    const int row = line.front();
    line.pop_front();
    inLine.reset(static_cast<std::size_t>(row));
    lastSentUs = now;
    // Armed first: a send that fails leaves the rest of the line on its way.
    if (!line.empty()) {
        arm(kGapUs);
        armed = true;
    }
    send(row);
}
