#pragma once
// Whole patches on their way to the synthesizer, one step after another, never faster
// than the wire carries them. Pure and free of Qt: the caller gives a clock and one
// single-shot timer.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

// A parameter change takes kMessageUs on the cable, so a step of k changed bytes keeps
// the wire busy k times that. A step that comes while one is on the wire waits as the
// one pending step, and a later one replaces it: the synthesizer always ends on the last
// step, never an older one, and the first step after a pause goes at once.
template <typename Step> class PacedSteps {
public:
    // 8 bytes at 31 250 baud, 10 bits a byte.
    static constexpr int64_t kMessageUs = 2560;

    // The step asked for at nowUs (a steady clock's microseconds): the step to send now,
    // or nothing while the wire is busy (it waits).
    std::optional<Step> Move(Step step, int64_t nowUs) {
        if (nowUs >= freeAtUs) {
            waiting.reset();
            return step;
        }
        waiting = std::move(step);
        return std::nullopt;
    }
    // The step sent at nowUs went as `messages` parameter changes.
    void Sent(std::size_t messages, int64_t nowUs) {
        freeAtUs = nowUs + static_cast<int64_t>(messages) * kMessageUs;
    }
    // When the waiting step may go; nothing when none waits.
    std::optional<int64_t> WaitingDue() const {
        if (!waiting)
            return std::nullopt;
        return freeAtUs;
    }
    // The waiting step, taken, once the wire is free at nowUs.
    std::optional<Step> Due(int64_t nowUs) {
        if (!waiting || nowUs < freeAtUs)
            return std::nullopt;
        return Take();
    }
    // The waiting step, taken whether the wire is free or not.
    std::optional<Step> Take() {
        std::optional<Step> taken = std::move(waiting);
        waiting.reset();
        return taken;
    }

private:
    std::optional<Step> waiting;
    int64_t freeAtUs = 0;
};

// The steady clock in microseconds: the clock a PacedRoad of the window runs on.
inline int64_t SteadyNowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// PacedSteps driven by the clock and the timer: a step goes out through send at once when
// the wire is free, else the timer is armed for when the newest waiting one may go.
template <typename Step> class PacedRoad {
public:
    // A steady clock's microseconds.
    using Clock = std::function<int64_t()>;
    // Starts (or starts again) the single-shot timer; StepDue is to be called when it
    // runs out, delayUs from now.
    using Arm = std::function<void(int64_t delayUs)>;
    // Puts a step on its way; returns the parameter changes it took.
    using Send = std::function<std::size_t(const Step&)>;

    PacedRoad(Clock clock_, Arm arm_, Send send_)
        : clock(std::move(clock_)), arm(std::move(arm_)), send(std::move(send_)) {}

    void Move(Step step) {
        if (auto now = steps.Move(std::move(step), clock()))
            Go(*now);
        else if (const auto due = steps.WaitingDue())
            arm(*due - clock());
    }
    void StepDue() {
        const int64_t now = clock();
        if (auto due = steps.Due(now))
            Go(*due);
        else if (const auto later = steps.WaitingDue())
            arm(*later - now);
    }
    // The waiting step, if any, goes now: what it leads to is wanted at once.
    void Flush() {
        if (auto waiting = steps.Take())
            Go(*waiting);
    }
    // Nothing waits and the wire is taken as free: the travel starts anew.
    void Restart() { steps = PacedSteps<Step>{}; }

private:
    // The wire is taken from the moment the step goes: what the road does after its
    // messages (the controller, the screen) takes none of it.
    void Go(const Step& step) {
        const int64_t sentAtUs = clock();
        steps.Sent(send(step), sentAtUs);
    }

    Clock clock;
    Arm arm;
    Send send;
    PacedSteps<Step> steps;
};
