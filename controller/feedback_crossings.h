#pragma once
// When a row's value must go to its control again. The controller shows the value it
// sends, so a turn is normally not echoed. But a value the editor sent for the same
// control (an undo, a patch arriving, a screen edit) can cross the turn on the wire: the
// controller then shows the editor's value while the synthesizer gets the turn's. And a
// controller ignores a value for a control it has just turned (its dead time), so a
// value the editor sends right after a turn may never reach the LEDs. Either way the row's
// value goes to its control once more when the control has been still for longer than
// the dead time, and only then: sent sooner, the controller would ignore it too. A value
// sent longer after a turn, or longer before one, reached the controller as it was.
// Pure, free of Qt; the caller gives the time.
#include "synth/param_rows.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// Milliseconds of a steady clock.
int64_t SteadyNowMs();

class FeedbackCrossings {
public:
    // Longer than a message there and an answer back take on a loaded machine.
    static constexpr int64_t kRoundTripMs = 100;
    // Longer than a controller ignores values for a control just turned (a user measured
    // about 100 ms on a real unit), with the round trip: the turn was made before it
    // arrived here, and the value arrives there after it leaves.
    static constexpr int64_t kStillMs = 250;

    // The editor sent the row's value to its control.
    void Told(int row, int64_t nowMs);
    // A turn of the row's control arrived.
    void TurnArrived(int row, int64_t nowMs);
    // The controller may show another value than the editor's for the row: the editor's
    // own older value came back from it while a newer one was on its way, which a turn of
    // the control to that older value cannot be told from.
    void Doubted(int row, int64_t nowMs);
    // The rows whose value is to go again by nowMs, each then counted as told.
    std::vector<int> Due(int64_t nowMs);
    // When the next row is due; none when none waits.
    std::optional<int64_t> NextDueMs() const;

private:
    std::array<std::optional<int64_t>, kParamCount> toldMs{};
    std::array<std::optional<int64_t>, kParamCount> turnedMs{};
    std::array<bool, kParamCount> unsettled{};
};
