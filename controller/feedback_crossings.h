#pragma once
// When a turn of the controller must be sent back to it. The controller shows the value it
// sends, so a turn is normally not echoed. But a value the editor sent for the same
// control (an undo, a patch arriving, a screen edit) can cross the turn on the wire: the
// controller then shows the editor's value while the synthesizer gets the turn's, and the
// next turn starts from the wrong place. A turn handled within a round trip of anything
// the editor sent that control is echoed once; an echo may cross the next turn in turn,
// so it counts as sent. A value sent longer ago reached the controller before the turn
// was made. Pure, free of Qt; the caller gives the time.
#include "synth/param_rows.h"

#include <array>
#include <cstdint>
#include <optional>

// Milliseconds of a steady clock.
int64_t SteadyNowMs();

class FeedbackCrossings {
public:
    // Longer than a message there and an answer back take on a loaded machine; an echo
    // more than needed costs the controller three bytes.
    static constexpr int64_t kRoundTripMs = 100;

    // The editor sent the row's value to its control.
    void Told(int row, int64_t nowMs);
    // A turn of the row's control is being handled: true when it must be echoed, which
    // the caller does at once.
    bool TurnArrived(int row, int64_t nowMs);

private:
    std::array<std::optional<int64_t>, kParamCount> lastSentMs{};
};
