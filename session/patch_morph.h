#pragma once
// A travel from the edit being made (end A) to another patch (end B) on the session's
// road: each position the control is moved to becomes a step, paced to the wire, that
// loads only the bytes the synthesizer does not hold yet. Free of Qt: the window gives it
// a clock and one single-shot timer.
#include "session/morph.h"
#include "synth/patch_bytes.h"

#include <cstddef>

class PatchSession;
class SynthLink;

class PatchMorph {
public:
    using Clock = PacedRoad<int>::Clock;
    using Arm = PacedRoad<int>::Arm;

    PatchMorph(PatchSession& session, const SynthLink& link, Clock clock, Arm arm);

    // B becomes end B. End A is the edit being made (a comparison is left first); a
    // travel not kept is left, so the travel starts from A at position 0.
    void SetTarget(const PatchBytes& b);
    bool HasTarget() const { return hasTarget; }

    // The control moved to position (0 A, kMorphLast B); nothing without a target. Unless
    // the rows hold a step of this travel, it starts from the edit as it is now, whatever
    // undo, redo, Compare or a kept travel did before.
    void Move(int position);
    void StepDue();
    // The blend becomes the edit, one step in the history, and the new end A.
    void Keep();
    // A back, the travel at position 0.
    void Leave();

    int Position() const { return position; }
    const PatchBytes& A() const { return a; }
    const PatchBytes& B() const { return b; }

private:
    std::size_t Go(int position);
    void Restart();

    PatchSession& session;
    const SynthLink& link;
    PacedRoad<int> road;
    int position = 0; // the position last moved to
    PatchBytes a{};
    PatchBytes b{};
    bool hasTarget = false;
};
