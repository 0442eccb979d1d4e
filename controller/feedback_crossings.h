#pragma once
// When a turn of the controller must be sent back to it. The controller shows the value it
// sends, so a turn is normally not echoed. But a value the editor sent for the same
// control (an undo, a patch arriving) can cross the turn on the wire: the controller then
// shows the editor's value while the synthesizer gets the turn's, and the next turn starts
// from the wrong place. A turn is echoed once when the editor told the control something
// since the controller last spoke for it, or sent it anything within the last round trip
// (an echo of its own may cross the next turn too). Pure, free of Qt; the caller gives
// the time.
#include "synth/param_rows.h"

#include <array>
#include <cstdint>

// Milliseconds of a steady clock.
int64_t SteadyNowMs();

class FeedbackCrossings {
public:
    // Longer than a message there and an answer back take on a loaded machine; an echo
    // more than needed costs the controller three bytes.
    static constexpr int64_t kRoundTripMs = 100;

    // The editor sent the row's value to its control for any reason but a turn's echo.
    void Told(int row, int64_t nowMs);
    // A turn of the row's control arrived: true when it must be echoed, which the caller
    // does at once.
    bool TurnArrived(int row, int64_t nowMs);

private:
    struct Row {
        uint64_t told = 0;      // order of the last value told, 0 for never
        uint64_t heard = 0;     // order of the last turn
        int64_t lastSentMs = 0; // the last value sent, told or echoed
        bool sent = false;
    };
    std::array<Row, kParamCount> rows{};
    uint64_t order = 0;
};
