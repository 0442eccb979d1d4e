#pragma once
// The edit history of the patch: every change, whatever its source, is a step that can be
// undone and redone, and a comparison with the reference patch (the one last fetched from
// the synthesizer or auditioned from the library). Pure and free of Qt; the caller gives
// the time, so gestures can be tested without a clock.
#include "synth/patch_bytes.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

// Where a whole patch came from. Fetched and auditioned patches become the reference; a
// change made on the synthesizer's own panel is an edit like one made here.
enum class PatchSource { Randomise, Fetched, Audition, Morph, Panel };

class EditHistory {
public:
    // At least a thousand steps; each holds two patches, so the whole history stays
    // within some 64 KB.
    static constexpr std::size_t kMaxSteps = 1000;
    // Moves of one row each within this time of the one before make one step.
    static constexpr int64_t kGestureGapMs = 1500;

    // start: what the rows hold before any patch came, a patch no one made. The first
    // patch fetched or auditioned before any edit replaces it instead of being a step,
    // so that no undo can send it to the synthesizer over the patch it plays.
    explicit EditHistory(const PatchBytes& start) : current(start) {}

    // One row edited (from the controller or the screen), patch being the whole patch
    // after the edit, nowMs a steady clock's time. While comparing, the edit ends the
    // comparison: it was made on the reference, and the stashed edit is one undo away.
    void RowEdited(int row, const PatchBytes& patch, int64_t nowMs);
    // The rows changed without a step (a travel's or a browse's, not kept yet): the next
    // edit is a gesture of its own, whatever row the last one moved.
    void EndGesture() { gestureRow.reset(); }
    // A whole patch arrived and is now shown; while comparing it ends the comparison.
    void PatchArrived(PatchSource source, const PatchBytes& patch);

    // The patch to show after the step, or nothing when there is no step to take. Both
    // end a comparison first: the step is taken from the patch being edited.
    std::optional<PatchBytes> Undo();
    std::optional<PatchBytes> Redo();

    // Shows the reference (on) or the patch being edited (off). Not a step. Returns the
    // patch now shown, or nothing when nothing changes (already so, or no reference yet).
    std::optional<PatchBytes> SetComparing(bool on);

    bool Comparing() const { return comparing; }
    // What the window shows: the reference while comparing, else the patch being edited.
    const PatchBytes& Shown() const { return comparing ? *reference : current; }
    const PatchBytes& Edited() const { return current; }
    const std::optional<PatchBytes>& Reference() const { return reference; }
    std::size_t UndoCount() const { return undo.size(); }
    // Where the step an undo would take back came from: none for rows edited here, or
    // when there is no step.
    std::optional<PatchSource> UndoSource() const;
    std::size_t RedoCount() const { return redo.size(); }

private:
    struct Step {
        PatchBytes before;
        PatchBytes after;
        std::optional<PatchSource> source; // none: rows edited here
    };

    void Push(const PatchBytes& after, std::optional<PatchSource> source = std::nullopt);

    PatchBytes current;
    std::optional<PatchBytes> reference;
    bool comparing = false;
    std::deque<Step> undo;
    std::deque<Step> redo;
    // The row whose gesture the last undo step holds, while it may still grow.
    std::optional<int> gestureRow;
    int64_t lastMoveMs = 0;
    bool edited = false; // any change since start
};
