#pragma once
// Following the synthesizer's own panel. The DW-6000 sends nothing when a value is changed
// with its sliders, so the editor asks for its edit buffer at a steady pace while nothing
// else goes to it: at a tick of a steady timer it asks when the last poll is a whole
// period ago, nothing went since the tick before (no turn, no screen edit, no load, no
// other request) and no conversation holds the synthesizer's answers. The dump that
// answers such a request is a panel change, unless another request went after it. Pure
// logic, free of Qt: the window gives it the timer and what went on the wire.
#include <cstdint>

class PanelFollow {
public:
    // The timer's period, and the ticks between two polls: a change made on the panel
    // while nothing else is sent shows within a second and a round trip, and one made
    // just after an edit a tick later.
    static constexpr int kTickMs = 250;
    static constexpr int kTicksPerPoll = 4;

    // What has gone to the synthesizer since start, counted at the wire.
    struct Traffic {
        uint64_t messages = 0;
        uint64_t requests = 0; // data save requests among them
        bool operator==(const Traffic&) const = default;
    };

    void SetOn(bool on);
    bool On() const { return on; }

    // A tick of the timer: whether to ask now. free: the link can ask and be heard (both
    // ports open, no conversation running or waiting).
    bool PollDue(const Traffic& now, bool free);
    // After the request was asked for at a due tick: now is the traffic with it, if it went.
    void Asked(const Traffic& now);
    // A dump has come for the window: whether it answers the last poll, no other request
    // having gone since. Each poll is answered once.
    bool AnswersPoll(const Traffic& now);

private:
    bool on = true;
    Traffic seen;                       // at the last tick, or after the last poll
    int ticksSincePoll = kTicksPerPoll; // the first quiet tick may ask
    bool pollOut = false;               // a poll not answered yet
    uint64_t pollRequests = 0;          // requests counted with the last poll
};
