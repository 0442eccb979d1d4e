#include "session/patch_morph.h"

#include "session/patch_session.h"
#include "synth/load_plan.h"
#include "synth/synth_link.h"

PatchMorph::PatchMorph(PatchSession& session_, const SynthLink& link_, Clock clock_, Arm arm_)
    : session(session_), link(link_), clock(std::move(clock_)), arm(std::move(arm_)) {}

void PatchMorph::SetTarget(const PatchBytes& b_) {
    session.SetComparing(false);
    session.LeaveMorph();
    b = b_;
    hasTarget = true;
    Restart();
}

void PatchMorph::Restart() {
    steps = MorphSteps{};
    a = session.History().Edited();
    travelling = false;
}

void PatchMorph::Move(int position) {
    if (!hasTarget)
        return;
    // A travel starts from the edit, not from the reference compared with it.
    if (session.History().Comparing())
        session.SetComparing(false);
    // Left or kept from elsewhere (an undo, an edit): the travel starts from the edit now.
    if (travelling && !session.Morphed())
        Restart();
    if (const auto now = steps.Move(position, clock()))
        Go(*now);
    else if (const auto due = steps.WaitingDue())
        arm(*due - clock());
}

void PatchMorph::StepDue() {
    const int64_t now = clock();
    if (const auto due = steps.Due(now))
        Go(*due);
    else if (const auto later = steps.WaitingDue())
        arm(*later - now);
}

void PatchMorph::Go(int position) {
    const PatchBytes blend = Blend(a, b, position);
    const std::size_t messages = LoadPlan(link.Held(), blend, link.Channel()).size();
    steps.Sent(messages, clock());
    travelling = true;
    session.Apply(PatchChange::Whole(blend), ChangeSource::Morph);
}

void PatchMorph::Keep() {
    session.KeepMorph();
    Restart();
}

void PatchMorph::Leave() {
    session.LeaveMorph();
    Restart();
}
