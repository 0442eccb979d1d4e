/*
 * Tests of EditHistory, which keeps a patch's undo and redo steps. Row edits are grouped into one
 * step per gesture, by row and by time. Whole patches that are fetched, randomised, auditioned
 * from the library or changed on the synthesizer's panel become steps, and a fetch also sets the
 * reference. Compare swaps the shown patch with that reference. Each test starts a history from
 * P(0), feeds it RowEdited and PatchArrived calls with times in milliseconds, then walks Undo and
 * Redo and checks the counts, the returned patches, Reference and UndoSource. Undo and Redo return
 * the patch to show, or nullopt when there is nothing to show.
 */
#include "history/edit_history.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A patch told apart by its first bytes: a, with byte 5 ("VCF Cutoff") at cutoff and
// byte 6 ("Resonance") at resonance.
PatchBytes P(uint8_t a, uint8_t cutoff = 0, uint8_t resonance = 0) {
    // Zero-filled, so two patches from P differ only in bytes 0, 5 and 6, and equality over the
    // whole array compares just those.
    PatchBytes p{};
    p[0] = a;
    p[5] = cutoff;
    p[6] = resonance;
    return p;
}

// These are row numbers as RowEdited takes them, not byte indices: kCutoff is 6 while P writes the
// cutoff at byte 5.
constexpr int kCutoff = 6;
constexpr int kResonance = 7;

TEST(EditHistory, MovesOfOneRowWithinTheGapMakeOneStepAnythingElseSplits) {
    struct Move {
        int row;
        uint8_t cutoff, resonance;
        int64_t atMs;
    };
    struct Case {
        const char* what;
        std::vector<Move> moves;
        std::size_t steps;
    };
    // Traced: gaps of 1000, 1500 and 1500 ms each stay within the gap and make one step, while
    // 1501 ms splits. Alternating rows makes three steps. A cutoff of 0 equals P(0), so it makes
    // none.
    const Case cases[] = {
        {"one row, each move within 1.5 s of the one before",
         {{kCutoff, 1, 0, 0}, {kCutoff, 2, 0, 1000}, {kCutoff, 3, 0, 2500}, {kCutoff, 4, 0, 4000}},
         1},
        {"a pause longer than 1.5 s", {{kCutoff, 1, 0, 0}, {kCutoff, 2, 0, 1501}}, 2},
        {"another row between",
         {{kCutoff, 1, 0, 0}, {kResonance, 1, 1, 100}, {kCutoff, 2, 1, 200}},
         3},
        {"a move that changes nothing starts no step", {{kCutoff, 0, 0, 0}}, 0},
    };
    for (const Case& c : cases) {
        EditHistory history(P(0));
        for (const Move& m : c.moves)
            history.RowEdited(m.row, P(0, m.cutoff, m.resonance), m.atMs);
        EXPECT_EQ(history.UndoCount(), c.steps) << c.what;
        // However the moves were grouped, undoing them all gives the start back.
        std::optional<PatchBytes> shown;
        // Keeps the last non-null result, which is the oldest patch the history can reach.
        while (const auto back = history.Undo())
            shown = back;
        // With no steps the first Undo already returns nullopt and shown stays empty, so there is
        // nothing to compare.
        if (c.steps > 0) {
            EXPECT_EQ(shown, P(0)) << c.what;
        }
    }
}

TEST(EditHistory, AGestureEndsAtAnyOtherChangeOrStep) {
    EditHistory history(P(0));
    // Trace: the cutoff edit is step 1 and Randomise is step 2. The edit at 100 ms falls within
    // the gap, but a patch came between, so it is step 3.
    history.RowEdited(kCutoff, P(0, 1), 0);
    history.PatchArrived(PatchSource::Randomise, P(9, 1));
    history.RowEdited(kCutoff, P(9, 2), 100);
    EXPECT_EQ(history.UndoCount(), 3u);

    // Back to P(9, 1). The edit at 200 ms is again within the gap of the last edit, yet the undo
    // between makes it a new step and drops the redo step.
    history.Undo();
    history.RowEdited(kCutoff, P(9, 3), 200);
    EXPECT_EQ(history.UndoCount(), 3u);
    EXPECT_EQ(history.Undo(), P(9, 1));
}

TEST(EditHistory, UndoAndRedoWalkEverySourceBothWays) {
    EditHistory history(P(0));
    history.PatchArrived(PatchSource::Fetched, P(1));      // start-up
    history.RowEdited(kCutoff, P(1, 10), 0);               // controller or screen
    history.PatchArrived(PatchSource::Randomise, P(2, 5)); // "Randomise"
    history.PatchArrived(PatchSource::Audition, P(3));     // the library
    history.PatchArrived(PatchSource::Fetched, P(4));      // a program change
    // P(0) is absent because the first fetch replaces the start and is no step. Redo skips walk's
    // last entry, P(1), since that is where the undos leave the history.
    const std::vector<PatchBytes> walk = {P(3), P(2, 5), P(1, 10), P(1)};
    for (const PatchBytes& expected : walk)
        EXPECT_EQ(history.Undo(), expected);
    EXPECT_EQ(history.Undo(), std::nullopt);
    for (auto it = walk.rbegin() + 1; it != walk.rend(); ++it)
        EXPECT_EQ(history.Redo(), *it);
    EXPECT_EQ(history.Redo(), P(4));
    EXPECT_EQ(history.Redo(), std::nullopt);
    EXPECT_EQ(history.Edited(), P(4));
}

// A change made on the synthesizer's own panel is an edit: a step that says where it came
// from, and Compare's reference stays the patch fetched.
TEST(EditHistory, APanelChangeIsAStepMarkedSoAndNotTheReference) {
    EditHistory history(P(0));
    history.PatchArrived(PatchSource::Fetched, P(1));
    // The first fetch is the start, so there is no step yet whose source could be asked.
    EXPECT_EQ(history.UndoSource(), std::nullopt);
    history.PatchArrived(PatchSource::Panel, P(1, 12));
    EXPECT_EQ(history.UndoSource(), PatchSource::Panel);
    EXPECT_EQ(history.Reference(), P(1));
    history.RowEdited(kCutoff, P(1, 20), 0);
    // UndoSource describes the step Undo would take next, and a row edit carries no source.
    EXPECT_EQ(history.UndoSource(), std::nullopt);
    EXPECT_EQ(history.Undo(), P(1, 12));
    EXPECT_EQ(history.UndoSource(), PatchSource::Panel);
    EXPECT_EQ(history.Undo(), P(1));
}

TEST(EditHistory, ANewChangeAfterAnUndoDropsTheRedoSteps) {
    const auto changes = std::vector<std::pair<const char*, void (*)(EditHistory&)>>{
        {"a row edit", [](EditHistory& h) { h.RowEdited(kResonance, P(1, 0, 7), 0); }},
        {"a random patch", [](EditHistory& h) { h.PatchArrived(PatchSource::Randomise, P(8)); }},
        {"a fetched patch", [](EditHistory& h) { h.PatchArrived(PatchSource::Fetched, P(8)); }},
    };
    for (const auto& [what, change] : changes) {
        EditHistory history(P(0));
        history.PatchArrived(PatchSource::Fetched, P(1));
        history.PatchArrived(PatchSource::Randomise, P(2));
        history.Undo();
        // Exactly the Randomise step waits to be redone before the change under test.
        ASSERT_EQ(history.RedoCount(), 1u);
        change(history);
        EXPECT_EQ(history.RedoCount(), 0u) << what;
        EXPECT_EQ(history.Redo(), std::nullopt) << what;
    }
}

TEST(EditHistory, TheFirstPatchIsTheStartUnlessAnEditCameBeforeIt) {
    // The rows' empty start is no patch anyone made: nothing undoes back to it.
    EditHistory fetched(P(0));
    fetched.PatchArrived(PatchSource::Fetched, P(1));
    EXPECT_EQ(fetched.UndoCount(), 0u);
    EXPECT_EQ(fetched.Undo(), std::nullopt);
    EXPECT_EQ(fetched.Reference(), P(1));
    // It differs from P(1), so this second fetch is a step back to P(1).
    fetched.PatchArrived(PatchSource::Fetched, P(2)); // the device reopened
    EXPECT_EQ(fetched.Undo(), P(1));

    // An edit made before the synthesizer answered is the user's own.
    EditHistory edited(P(0));
    edited.RowEdited(kCutoff, P(0, 9), 0);
    edited.PatchArrived(PatchSource::Fetched, P(1));
    EXPECT_EQ(edited.Undo(), P(0, 9));
}

TEST(EditHistory, AFetchThatChangesNothingIsNoStepButBecomesTheReference) {
    EditHistory history(P(0));
    history.PatchArrived(PatchSource::Fetched, P(0));
    EXPECT_EQ(history.UndoCount(), 0u);
    EXPECT_EQ(history.Reference(), P(0));
}

TEST(EditHistory, CompareTogglesBetweenTheEditAndTheReferenceWithoutSteps) {
    EditHistory history(P(0));
    EXPECT_EQ(history.SetComparing(true), std::nullopt) << "no reference yet";
    history.PatchArrived(PatchSource::Fetched, P(1));
    history.RowEdited(kCutoff, P(1, 20), 0);

    // SetComparing returns the patch to show, and nullopt when the state is already as asked.
    EXPECT_EQ(history.SetComparing(true), P(1));
    EXPECT_TRUE(history.Comparing());
    EXPECT_EQ(history.Shown(), P(1));
    EXPECT_EQ(history.SetComparing(true), std::nullopt);
    EXPECT_EQ(history.SetComparing(false), P(1, 20));
    EXPECT_EQ(history.SetComparing(true), P(1));
    EXPECT_EQ(history.SetComparing(false), P(1, 20));
    EXPECT_EQ(history.UndoCount(), 1u);
    EXPECT_EQ(history.RedoCount(), 0u);
}

TEST(EditHistory, AnEditWhileComparingEditsTheReferenceAndKeepsTheStashOneUndoAway) {
    EditHistory history(P(0));
    history.PatchArrived(PatchSource::Audition, P(1));
    history.RowEdited(kCutoff, P(1, 20), 0);
    history.SetComparing(true);
    // The rows show the reference; the user turns resonance on it, twice in one gesture.
    history.RowEdited(kResonance, P(1, 0, 3), 100);
    history.RowEdited(kResonance, P(1, 0, 4), 200);
    EXPECT_FALSE(history.Comparing());
    EXPECT_EQ(history.Shown(), P(1, 0, 4));
    // Both resonance moves are one step over the stashed edit, so a single Undo brings P(1, 20)
    // back.
    EXPECT_EQ(history.Undo(), P(1, 20));
    EXPECT_EQ(history.Redo(), P(1, 0, 4));
}

TEST(EditHistory, APatchOrAnUndoWhileComparingEndsTheComparison) {
    EditHistory history(P(0));
    history.PatchArrived(PatchSource::Fetched, P(1));
    history.RowEdited(kCutoff, P(1, 20), 0);
    history.SetComparing(true);
    // The cutoff edit is undone, and the comparison ends with it.
    EXPECT_EQ(history.Undo(), P(1));
    EXPECT_FALSE(history.Comparing());

    history.Redo();
    history.SetComparing(true);
    history.PatchArrived(PatchSource::Randomise, P(7));
    EXPECT_FALSE(history.Comparing());
    EXPECT_EQ(history.Undo(), P(1, 20)) << "the random patch replaced the edit, not the reference";
    EXPECT_EQ(history.Reference(), P(1));

    // With nothing to undo, leaving the comparison is still a change to show.
    EditHistory fresh(P(0));
    fresh.PatchArrived(PatchSource::Fetched, P(0));
    fresh.SetComparing(true);
    EXPECT_EQ(fresh.Undo(), P(0));
    EXPECT_FALSE(fresh.Comparing());
}

TEST(EditHistory, KeepsTheLatestThousandStepsAndNoMore) {
    EditHistory history(P(0));
    constexpr int kChanges = 2500;
    // Each edit changes the row of the one before, so every edit is its own step: 2500 steps, of
    // which 1000 are kept. Edit i shows P(i / 256, i % 256); for example, i = 1500 gives P(5,
    // 220).
    for (int i = 1; i <= kChanges; ++i)
        history.RowEdited(i % 2 ? kCutoff : kResonance,
                          P(static_cast<uint8_t>(i / 256), static_cast<uint8_t>(i % 256)),
                          static_cast<int64_t>(i) * 10);
    EXPECT_EQ(history.UndoCount(), EditHistory::kMaxSteps);
    std::optional<PatchBytes> oldest;
    while (const auto back = history.Undo())
        oldest = back;
    // With only 1000 undos left, undoing them all stops at the patch of edit 1500, not at the
    // start.
    const int first = kChanges - static_cast<int>(EditHistory::kMaxSteps);
    EXPECT_EQ(oldest, P(static_cast<uint8_t>(first / 256), static_cast<uint8_t>(first % 256)));
    // Every step undone becomes a step to redo.
    EXPECT_EQ(history.RedoCount(), EditHistory::kMaxSteps);
}

} // namespace
