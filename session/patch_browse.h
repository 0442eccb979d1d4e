#pragma once
// Browsing the library from the controller: each step puts the patch it lands on
// through the session's road, paced to the wire and not recorded; keeping makes the
// patch the edit, one step, and leaving puts the patch from before back. Free of Qt: the
// window gives it the patches, a clock and one single-shot timer.
#include "session/paced_steps.h"
#include "synth/patch_bytes.h"

#include <cstddef>
#include <optional>

class PatchSession;
class SynthLink;

// Where a step lands in a list of count patches, from the place chosen (none: nothing
// chosen yet): direction +1 the next, -1 the one before; from none, the first or the
// last. Nothing past either end, or in an empty list: browsing stops at the ends, so a
// press too many keeps the patch rather than jumping to the far end.
std::optional<std::size_t> BrowsePlace(std::optional<std::size_t> from, std::size_t count,
                                       int direction);

class PatchBrowse {
public:
    using Clock = PacedRoad<PatchBytes>::Clock;
    using Arm = PacedRoad<PatchBytes>::Arm;

    PatchBrowse(PatchSession& session, const SynthLink& link, Clock clock, Arm arm);

    // A patch stepped to, with the bits no row holds as its file has them: it goes now
    // when the wire is free, or else waits, a later step replacing it. A comparison is
    // left first; a travel not kept is left by the first step.
    void Step(const PatchBytes& patch);
    void StepDue();
    // The patch last stepped to becomes the edit: one step of the history.
    void Keep();
    // The patch from before the browse back; a step still waiting never goes.
    void Leave();

private:
    std::size_t Go(const PatchBytes& patch);

    PatchSession& session;
    const SynthLink& link;
    PacedRoad<PatchBytes> road;
};
