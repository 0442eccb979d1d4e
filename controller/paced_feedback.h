#pragma once
// The controller's messages of a whole patch on their way, at least kGapUs apart, without
// holding the caller: the first goes at once, the others wait in line, and a single-shot
// timer the caller gives brings each out in turn. A row's value is read when its message
// goes, so a patch that comes while another is still going loses nothing and ends on its
// own values: a row already waiting keeps its place, the others join the line after it.
// Pure and free of Qt: the caller gives a clock and the timer.
#include "synth/param_rows.h"

#include <bitset>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

class PacedFeedback {
public:
    // Between two messages of a whole patch.
    static constexpr int64_t kGapUs = 1000;

    // A steady clock's microseconds.
    using Clock = std::function<int64_t()>;
    // Starts (or starts again) the single-shot timer; Due is to be called when it runs
    // out, delayUs from now.
    using Arm = std::function<void(int64_t delayUs)>;
    // Sends the row's value as it is now.
    using Send = std::function<void(int row)>;
    // Whether a message can go now (the port is open): while it cannot, the line waits,
    // and goes on with the next rows added.
    using Ready = std::function<bool()>;

    PacedFeedback(Clock clock, Arm arm, Send send, Ready ready);

    // Rows whose values are to go. A whole patch's are spaced; a single row goes at once
    // unless rows are waiting, then it joins them.
    void Add(const std::bitset<kParamCount>& rows, bool wholePatch);
    // The timer ran out.
    void Due();
    bool Waiting() const { return !line.empty(); }

private:
    // Sends what may go by now, and arms the timer for the next one.
    void Go();

    Clock clock;
    Arm arm;
    Send send;
    Ready ready;
    bool armed = false;
    std::deque<int> line;
    std::bitset<kParamCount> inLine;
    std::optional<int64_t> lastSentUs; // the last message of the line
};
