#include "session/patch_morph.h"

#include "session/patch_session.h"
#include "synth/load_plan.h"
#include "synth/synth_link.h"

#include <algorithm>

PatchMorph::PatchMorph(PatchSession& session_, const SynthLink& link_, Clock clock_, Arm arm_)
    : session(session_), link(link_),
      road(std::move(clock_), std::move(arm_), [this](int at) { return Go(at); }) {}

void PatchMorph::SetTarget(const PatchBytes& b_) {
    session.SetComparing(false);
    session.LeaveUnrecorded();
    b = b_;
    hasTarget = true;
    Restart();
}

void PatchMorph::Restart() {
    road.Restart();
    position = 0;
    a = session.History().Edited();
}

void PatchMorph::Move(int to) {
    if (!hasTarget)
        return;
    // A travel starts from the edit, not from the reference compared with it.
    if (session.History().Comparing())
        session.SetComparing(false);
    // No step of this travel is on the rows (none went yet, or it was kept or left, or an
    // undo, redo or edit came since): the travel starts from the edit as it is now.
    if (!session.Morphed())
        Restart();
    position = std::clamp(to, 0, kMorphLast);
    road.Move(position);
}

void PatchMorph::StepDue() {
    road.StepDue();
}

std::size_t PatchMorph::Go(int at) {
    const PatchBytes blend = Blend(a, b, at);
    // The first step goes whole, each later one as the bytes it changes.
    const std::size_t messages =
        session.Morphed() ? LoadPlan(link.Held(), blend, link.Address().SysexNibble()).size()
                          : WholeLoadPlan(link.Held(), blend, link.Address().SysexNibble()).size();
    session.Apply(PatchChange::Whole(blend), ChangeSource::Morph);
    return messages;
}

void PatchMorph::Keep() {
    session.KeepUnrecorded();
    Restart();
}

void PatchMorph::Leave() {
    session.LeaveUnrecorded();
    Restart();
}
