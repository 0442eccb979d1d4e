/*
 * Steps through library patches without recording them, paced by a PacedRoad whose Go applies each
 * patch as a Browse change and returns the messages a whole load takes. Keep and Leave end the
 * browse by recording or dropping it, then reset the road.
 */
#include "session/patch_browse.h"

#include "session/patch_session.h"
#include "synth/load_plan.h"
#include "synth/synth_link.h"

std::optional<std::size_t> BrowsePlace(std::optional<std::size_t> from, std::size_t count,
                                       int direction) {
    if (count == 0)
        return std::nullopt;
    // Example: from none in a list of 3, +1 gives 0 and -1 gives 2; from 2, +1 gives nothing.
    if (!from || *from >= count)
        return direction > 0 ? 0 : count - 1;
    if (direction > 0)
        return *from + 1 < count ? std::optional(*from + 1) : std::nullopt;
    return *from > 0 ? std::optional(*from - 1) : std::nullopt;
}

PatchBrowse::PatchBrowse(PatchSession& session_, const SynthLink& link_, Clock clock, Arm arm)
    : session(session_), link(link_),
      road(std::move(clock), std::move(arm), [this](const PatchBytes& patch) { return Go(patch); }) {}

void PatchBrowse::Step(const PatchBytes& patch) {
    if (session.History().Comparing())
        session.SetComparing(false);
    road.Move(patch);
}

void PatchBrowse::StepDue() {
    road.StepDue();
}

std::size_t PatchBrowse::Go(const PatchBytes& patch) {
    // Counted against what the link holds before Apply sends the patch.
    const std::size_t messages =
        WholeLoadPlan(link.Held(), patch, link.Address().SysexNibble(), OtherBits::Wanted)
            .size();
    session.Apply(PatchChange::Whole(patch), ChangeSource::Browse);
    return messages;
}

void PatchBrowse::Keep() {
    // A waiting step goes first, so the patch kept is the last one stepped to.
    road.Flush();
    if (session.Browsing())
        session.KeepUnrecorded();
    road.Restart();
}

void PatchBrowse::Leave() {
    // Cleared first, so a waiting step is dropped rather than sent after the old patch returns.
    road.Restart();
    if (session.Browsing())
        session.LeaveUnrecorded();
}
