#pragma once
// The longest time the event loop went without a pass while it was measured: what a user
// waits at most for a paint or an answer to a key. A timer of no interval runs on every
// pass.
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <chrono>

class LoopGapMeter : public QObject {
public:
    LoopGapMeter() {
        timer.setInterval(0);
        connect(&timer, &QTimer::timeout, this, [this] { Pass(); });
    }
    void Start() {
        longest = {};
        last = Clock::now();
        timer.start();
    }
    // The longest gap since Start, in milliseconds.
    double StopMs() {
        Pass();
        timer.stop();
        return std::chrono::duration<double, std::milli>(longest).count();
    }

private:
    using Clock = std::chrono::steady_clock;
    void Pass() {
        const Clock::time_point now = Clock::now();
        longest = std::max(longest, now - last);
        last = now;
    }

    QTimer timer;
    Clock::time_point last;
    Clock::duration longest{};
};
