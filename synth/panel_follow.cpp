#include "synth/panel_follow.h"

void PanelFollow::SetOn(bool on_) {
    on = on_;
    if (!on)
        pollOut = false;
}

bool PanelFollow::PollDue(const Traffic& now, bool free) {
    // Anything that went since the tick before is an edit, a load or a fetch in progress:
    // its answer or the next quiet tick comes first.
    const bool quiet = now.messages == seen.messages;
    seen = now;
    if (ticksSincePoll < kTicksPerPoll)
        ++ticksSincePoll;
    return on && free && quiet && ticksSincePoll >= kTicksPerPoll;
}

void PanelFollow::Asked(const Traffic& now) {
    if (now.requests != seen.requests) {
        pollOut = true;
        pollRequests = now.requests;
        ticksSincePoll = 0;
    }
    seen = now;
}

bool PanelFollow::AnswersPoll(const Traffic& now) {
    const bool answers = pollOut && now.requests == pollRequests;
    pollOut = false;
    return answers;
}
