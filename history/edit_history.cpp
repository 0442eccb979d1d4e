/*
 * Records patch changes as undo steps, merging quick moves of one row into a single step.
 * RowEdited and PatchArrived add steps through Push, which clears redo, while Undo and Redo move
 * steps between the two deques. An undo, redo, arriving patch or comparison change resets
 * gestureRow, so the next edit starts a fresh step.
 */
#include "history/edit_history.h"

void EditHistory::RowEdited(int row, const PatchBytes& patch, int64_t nowMs) {
    edited = true;
    if (comparing) {
        // The edit was made on the reference. Leaving the comparison here, the step starts
        // from the stashed edit, so one undo brings it back.
        comparing = false;
        gestureRow.reset();
    }
    // The gap counts from the previous move, not the gesture's start: row 3 moved at 0, 1000 and
    // 2400 ms is one step, and a move at 4000 ms starts another.
    const bool sameGesture = gestureRow == row && nowMs - lastMoveMs <= kGestureGapMs;
    lastMoveMs = nowMs;
    if (sameGesture) {
        undo.back().after = patch;
        current = patch;
        return;
    }
    gestureRow.reset();
    // A move back onto the current patch makes no step and leaves no gesture to grow.
    if (patch == current)
        return;
    Push(patch);
    gestureRow = row;
}

void EditHistory::PatchArrived(PatchSource source, const PatchBytes& patch) {
    comparing = false;
    gestureRow.reset();
    const bool fromInstrument = source == PatchSource::Fetched || source == PatchSource::Audition;
    if (fromInstrument)
        reference = patch;
    if (fromInstrument && !edited) {
        current = patch;
        edited = true;
        return;
    }
    edited = true;
    if (patch != current)
        Push(patch, source);
}

std::optional<PatchSource> EditHistory::UndoSource() const {
    return undo.empty() ? std::nullopt : undo.back().source;
}

void EditHistory::Push(const PatchBytes& after, std::optional<PatchSource> source) {
    undo.push_back({current, after, source});
    if (undo.size() > kMaxSteps)
        undo.pop_front();
    redo.clear();
    current = after;
}

std::optional<PatchBytes> EditHistory::Undo() {
    const bool wasComparing = comparing;
    comparing = false;
    gestureRow.reset();
    // With nothing to undo, a comparison still ends, so the edited patch is returned to be shown
    // again.
    if (undo.empty())
        return wasComparing ? std::optional(current) : std::nullopt;
    redo.push_back(undo.back());
    undo.pop_back();
    current = redo.back().before;
    return current;
}

std::optional<PatchBytes> EditHistory::Redo() {
    const bool wasComparing = comparing;
    comparing = false;
    gestureRow.reset();
    if (redo.empty())
        return wasComparing ? std::optional(current) : std::nullopt;
    undo.push_back(redo.back());
    redo.pop_back();
    current = undo.back().after;
    return current;
}

std::optional<PatchBytes> EditHistory::SetComparing(bool on) {
    // Refusing to turn on without a reference keeps Shown from dereferencing an empty optional.
    if (on == comparing || (on && !reference))
        return std::nullopt;
    comparing = on;
    gestureRow.reset();
    return Shown();
}
