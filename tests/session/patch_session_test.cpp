// The road of every change of the patch: for each source, what reaches the synthesizer,
// the controller, the display and the history, and in which order.
#include "session/patch_session.h"

#include "session/patch_browse.h"
#include "session/patch_morph.h"
#include "synth/dw6000_sysex.h"
#include "synth/synth_link.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using Log = std::vector<std::string>;

constexpr int kCutoffRow = 6;

struct RecordingWire : SynthLink::Wire {
    Log& log;
    std::vector<Bytes> sent;
    explicit RecordingWire(Log& log_) : log(log_) {}
    bool Open() const override { return true; }
    void Send(std::span<const uint8_t> message) override {
        sent.emplace_back(message.begin(), message.end());
        if (log.empty() || log.back() != "synth")
            log.push_back("synth");
    }
    void StartTimer(SynthLink::Timer, int) override {}
    void StopTimer(SynthLink::Timer) override {}
};

struct RecordingController : PatchSession::ControllerOutlet {
    Log& log;
    RowSet rows;
    explicit RecordingController(Log& log_) : log(log_) {}
    void RowsChanged(const RowSet& changed, bool) override {
        log.push_back("controller");
        rows = changed;
    }
    void TurnApplied(int) override { log.push_back("turn"); }
};

struct RecordingDisplay : PatchSession::DisplayOutlet {
    Log& log;
    RowSet rows;
    explicit RecordingDisplay(Log& log_) : log(log_) {}
    void RowsChanged(const RowSet& changed, bool) override {
        log.push_back("display");
        rows = changed;
    }
    void WholePatch(bool begins) override { log.push_back(begins ? "hold" : "release"); }
};

struct RecordingHistory : PatchSession::HistoryOutlet {
    Log& log;
    explicit RecordingHistory(Log& log_) : log(log_) {}
    void HistoryChanged() override { log.push_back("history"); }
};

// A patch whose every row holds a value other than 0, bits no row holds set too.
PatchBytes Filled(uint8_t seed) {
    PatchBytes patch{};
    for (int byte = 0; byte < kPatchByteCount; ++byte)
        patch[byte] = uint8_t((seed + byte * 7) & 0x7F);
    for (int row = 0; row < kParamCount; ++row)
        if (RowValue(patch, row) == 0)
            patch[kParamRows[row].dumpIndex] |= uint8_t(1 << kParamRows[row].shift);
    return patch;
}

PatchBytes RowsOf(PatchBytes patch) {
    for (int byte = 0; byte < kPatchByteCount; ++byte)
        patch[byte] &= kRowBits[byte];
    return patch;
}

Dw6000Dump Dump(const PatchBytes& patch) {
    return MakeDump(patch);
}

class PatchSessionTest : public testing::Test {
protected:
    Log log;
    RecordingWire wire{log};
    SynthLink link{wire};
    int64_t now = 0;
    PatchSession session{link, [this] { return now; }};
    RecordingController controller{log};
    RecordingDisplay display{log};
    RecordingHistory history{log};

    void SetUp() override { session.Connect({&controller, &display, &history}); }

    // Starts from a patch the synthesizer sent, as after start-up, and forgets the traffic.
    void StartFrom(const PatchBytes& patch) {
        link.RequestPatch();
        session.Apply(PatchChange::Dump(patch, kParamCount, link.DumpArrived(Dump(patch))),
                      ChangeSource::Synthesizer);
        Forget();
    }
    void Forget() {
        log.clear();
        wire.sent.clear();
        controller.rows.reset();
        display.rows.reset();
    }
};

TEST_F(PatchSessionTest, EachSourceReachesTheOthersInTheRoadsOrder) {
    const RowSet all = RowSet().set();
    const RowSet cutoff = RowSet().set(kCutoffRow);
    struct Case {
        const char* name;
        std::function<void(PatchSession&)> change;
        Log order;
        std::size_t messages;
        RowSet toController;
        RowSet toDisplay;
        std::size_t undoSteps;
    };
    const PatchBytes other = Filled(40);
    const std::vector<Case> cases{
        {"a turn on the controller",
         [](PatchSession& s) { s.Apply(PatchChange::Row(kCutoffRow, 9), ChangeSource::Controller); },
         {"synth", "turn", "display", "history"}, 1, {}, cutoff, 1},
        {"an edit on the screen",
         [](PatchSession& s) { s.Apply(PatchChange::Row(kCutoffRow, 9), ChangeSource::Screen); },
         {"synth", "controller", "display", "history"}, 1, cutoff, cutoff, 1},
        {"Randomise, row by row as drawn",
         [&](PatchSession& s) { s.Apply(PatchChange::Whole(RowsOf(other)), ChangeSource::Randomise); },
         {"hold", "synth", "controller", "display", "release", "history"}, kParamCount, all, all, 1},
        {"a patch from the library, with the bits no row holds",
         [&](PatchSession& s) { s.Apply(PatchChange::Whole(other), ChangeSource::Library); },
         {"hold", "synth", "controller", "display", "release", "history"}, kPatchByteCount, all, all, 1},
        {"a dump from the synthesizer: nothing back to it",
         [&](PatchSession& s) {
             s.Apply(PatchChange::Dump(other, kParamCount, {}), ChangeSource::Synthesizer);
         },
         {"hold", "controller", "display", "release", "history"}, 0, all, all, 1},
        {"a change made on the synthesizer's panel: only the rows it changes, a step",
         [](PatchSession& s) {
             PatchBytes panel = s.Whole();
             panel[kParamRows[kCutoffRow].dumpIndex] ^= 1;
             s.Apply(PatchChange::Dump(panel, kParamCount, {}), ChangeSource::Panel);
         },
         {"hold", "controller", "display", "release", "history"}, 0, cutoff, cutoff, 1},
        {"a travel's first step: every byte, the rows it changes shown, not recorded",
         [](PatchSession& s) {
             PatchBytes step = s.Patch();
             step[kParamRows[kCutoffRow].dumpIndex] ^= 1;
             s.Apply(PatchChange::Whole(step), ChangeSource::Morph);
         },
         {"hold", "synth", "controller", "display", "release", "history"}, kPatchByteCount, cutoff,
         cutoff, 0},
        {"a browse's step: whole as a library patch is, not recorded",
         [&](PatchSession& s) { s.Apply(PatchChange::Whole(other), ChangeSource::Browse); },
         {"hold", "synth", "controller", "display", "release", "history"}, kPatchByteCount, all, all, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartFrom(Filled(3));
        const std::size_t before = session.History().UndoCount();
        c.change(session);
        EXPECT_EQ(log, c.order);
        EXPECT_EQ(wire.sent.size(), c.messages);
        EXPECT_EQ(controller.rows, c.toController);
        EXPECT_EQ(display.rows, c.toDisplay);
        EXPECT_EQ(session.History().UndoCount() - before, c.undoSteps);
    }
}

// An undo of one row follows the edit the editor sent; Compare is a whole patch, which
// the synthesizer's panel may have changed, so every byte goes. Neither adds a step.
TEST_F(PatchSessionTest, AnUndoOfOneRowSendsItsByteCompareTheWholePatch) {
    StartFrom(Filled(3));
    session.Apply(PatchChange::Row(kCutoffRow, 1), ChangeSource::Controller);
    Forget();

    session.Undo();
    EXPECT_EQ(log, (Log{"hold", "synth", "controller", "display", "release", "history"}));
    ASSERT_EQ(wire.sent.size(), 1u);
    EXPECT_EQ(wire.sent[0][5], kParamRows[kCutoffRow].dumpIndex);
    EXPECT_EQ(controller.rows, RowSet().set(kCutoffRow));
    EXPECT_EQ(display.rows, RowSet().set(kCutoffRow));
    EXPECT_EQ(session.History().UndoCount(), 0u);
    EXPECT_EQ(session.Patch(), RowsOf(Filled(3)));

    // Nothing to undo: the history's view is told, nothing else.
    Forget();
    session.Undo();
    EXPECT_EQ(log, (Log{"history"}));

    // Compare with nothing changed since the reference came: no row moves, and the
    // synthesizer gets the whole patch.
    Forget();
    session.SetComparing(true);
    EXPECT_EQ(wire.sent.size(), std::size_t(kPatchByteCount));
    EXPECT_TRUE(display.rows.none());
}

// A travel's later steps follow its first: only the bytes each changes go.
TEST_F(PatchSessionTest, ATravelsLaterStepsSendOnlyWhatTheyChange) {
    StartFrom(Filled(3));
    PatchBytes step = session.Patch();
    for (int k = 0; k < 3; ++k) {
        Forget();
        step[kParamRows[kCutoffRow].dumpIndex] ^= 1;
        session.Apply(PatchChange::Whole(step), ChangeSource::Morph);
        EXPECT_EQ(wire.sent.size(), k == 0 ? std::size_t(kPatchByteCount) : 1u) << k;
    }
}

TEST_F(PatchSessionTest, AScreenEditToTheValueHeldIsNoChangeAndValuesAreClamped) {
    StartFrom(Filled(3));
    EXPECT_FALSE(session.Apply(PatchChange::Row(kCutoffRow, session.Plain(kCutoffRow)),
                               ChangeSource::Screen));
    EXPECT_TRUE(log.empty());
    // The controller's turn goes out even so: the synthesizer may hold something else.
    EXPECT_TRUE(session.Apply(PatchChange::Row(kCutoffRow, session.Plain(kCutoffRow)),
                              ChangeSource::Controller));
    EXPECT_EQ(wire.sent.size(), 1u);

    session.Apply(PatchChange::Row(kCutoffRow, 500), ChangeSource::Screen);
    EXPECT_EQ(session.Plain(kCutoffRow), kParamRows[kCutoffRow].maxValue);
    session.Apply(PatchChange::Row(kCutoffRow, -3), ChangeSource::Screen);
    EXPECT_EQ(session.Plain(kCutoffRow), 0);
}

// The panel's dump comes again and again: one like the rows is nothing at all. One that
// differs is an edit of the synthesizer's own: a step marked so, Compare's reference left
// as it was, and its undo puts the value back on the synthesizer.
TEST_F(PatchSessionTest, APanelChangeIsAnEditOfTheSynthesizersOwnAndAnEqualDumpIsNone) {
    StartFrom(Filled(3));
    link.RequestPatch();
    Forget();
    EXPECT_FALSE(
        session.Apply(PatchChange::Dump(Filled(3), kParamCount, link.DumpArrived(Dump(Filled(3)))),
                      ChangeSource::Panel));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(session.History().UndoCount(), 0u);

    const int32_t before = session.Plain(kCutoffRow);
    PatchBytes panel = Filled(3);
    const int byte = kParamRows[kCutoffRow].dumpIndex;
    panel[byte] = WithRowBits(panel[byte], 12, byte);
    ASSERT_NE(before, 12);
    link.RequestPatch();
    EXPECT_TRUE(session.Apply(PatchChange::Dump(panel, kParamCount, link.DumpArrived(Dump(panel))),
                              ChangeSource::Panel));
    EXPECT_EQ(session.Plain(kCutoffRow), 12);
    EXPECT_EQ(session.History().UndoSource(), PatchSource::Panel);
    EXPECT_EQ(session.History().Reference(), RowsOf(Filled(3)));

    Forget();
    session.Undo();
    EXPECT_EQ(session.Plain(kCutoffRow), before);
    ASSERT_EQ(wire.sent.size(), 1u);
    EXPECT_EQ(wire.sent[0][5], byte);
    EXPECT_EQ(wire.sent[0][6], Filled(3)[byte]);
}

// A row edited after the request keeps its value over the answer; the synthesizer got
// the edit after it answered, so nothing goes again.
TEST_F(PatchSessionTest, ARowEditedDuringAFetchKeepsItsValueAndIsNotSentAgain) {
    StartFrom(Filled(3));
    link.RequestPatch();
    session.Apply(PatchChange::Row(kCutoffRow, 2), ChangeSource::Screen);
    Forget();
    const PatchBytes answer = Filled(60);
    session.Apply(PatchChange::Dump(answer, kParamCount, link.DumpArrived(Dump(answer))),
                  ChangeSource::Synthesizer);
    EXPECT_EQ(session.Plain(kCutoffRow), 2);
    EXPECT_TRUE(wire.sent.empty());
    EXPECT_EQ(display.rows, RowSet().set());
    EXPECT_EQ(session.Plain(0), RowValue(answer, 0) >> kParamRows[0].shift);
}

// A restore by undo counts as an edit made during a fetch: a dump answering an earlier
// request does not take it off the screen while the synthesizer keeps it.
TEST_F(PatchSessionTest, AnUndoDuringAFetchIsNotUndoneByTheAnswer) {
    StartFrom(Filled(3));
    session.Apply(PatchChange::Row(kCutoffRow, 1), ChangeSource::Controller);
    link.RequestPatch();
    session.Undo();
    const int32_t restored = session.Plain(kCutoffRow);
    PatchBytes answer = Filled(3);
    const int byte = kParamRows[kCutoffRow].dumpIndex;
    answer[byte] = WithRowBits(answer[byte], 1, byte);
    session.Apply(PatchChange::Dump(answer, kParamCount, link.DumpArrived(Dump(answer))),
                  ChangeSource::Synthesizer);
    EXPECT_EQ(session.Plain(kCutoffRow), restored);
}

// A port that throws in one step: the screen and the history still get the change the
// rows hold, and the failure is thrown on after them.
TEST_F(PatchSessionTest, AFailingStepLeavesTheLaterOnesToldAndIsThrownAfter) {
    StartFrom(Filled(3));
    struct Throwing : PatchSession::ControllerOutlet {
        void RowsChanged(const RowSet&, bool) override { throw std::runtime_error("port"); }
        void TurnApplied(int) override {}
    } throwing;
    session.Connect({&throwing, &display, &history});
    EXPECT_THROW(session.Apply(PatchChange::Whole(Filled(50)), ChangeSource::Library),
                 std::runtime_error);
    EXPECT_EQ(log, (Log{"hold", "synth", "display", "release", "history"}));
    EXPECT_EQ(session.Patch(), RowsOf(Filled(50)));
    EXPECT_EQ(session.History().Reference(), RowsOf(Filled(50)));
}

TEST_F(PatchSessionTest, AShortDumpSetsOnlyTheRowsItHolds) {
    StartFrom(Filled(3));
    const PatchBytes answer = Filled(60);
    session.Apply(PatchChange::Dump(answer, 4, {}), ChangeSource::Synthesizer);
    RowSet first4;
    for (int row = 0; row < 4; ++row)
        first4.set(row);
    EXPECT_EQ(display.rows, first4);
    EXPECT_EQ(session.Plain(3), RowValue(answer, 3) >> kParamRows[3].shift);
    EXPECT_EQ(session.Value(4), RowValue(Filled(3), 4));
}

// A travel between the edit (A) and another patch (B), its control moved as the events
// say, the wire's pace kept by a clock of its own.
class PatchMorphTest : public PatchSessionTest {
protected:
    int64_t nowUs = 0;
    std::optional<int64_t> timerUs;
    PatchMorph morph{session, link, [this] { return nowUs; },
                     [this](int64_t delayUs) { timerUs = nowUs + delayUs; }};
    const PatchBytes b = RowsOf(Filled(40));

    // Each position gapUs after the one before; then the timer runs out as often as set.
    void Turn(int from, int to, int64_t gapUs) {
        int64_t eventUs = nowUs;
        for (int p = from;; p += from < to ? 1 : -1) {
            eventUs += gapUs;
            RunTimer(eventUs);
            nowUs = eventUs;
            morph.Move(p);
            if (p == to)
                break;
        }
        RunTimer(INT64_MAX);
    }
    void RunTimer(int64_t until) {
        while (timerUs && *timerUs <= until) {
            nowUs = *timerUs;
            timerUs.reset();
            morph.StepDue();
        }
    }
    PatchBytes HeldRows() const { return RowsOf(link.Held().bytes); }
};

TEST_F(PatchMorphTest, AFastTurnEndsWithTheSynthesizerOnEachEnd) {
    StartFrom(Filled(3));
    const PatchBytes a = session.Patch();
    morph.SetTarget(b);

    Turn(0, kMorphLast, 500);
    EXPECT_EQ(HeldRows(), b);
    EXPECT_EQ(session.Patch(), b);
    // Merged: far fewer than a parameter change per byte and step.
    EXPECT_LT(wire.sent.size(), std::size_t(kMorphLast) * 4);
    EXPECT_EQ(session.History().UndoCount(), 0u);

    Turn(kMorphLast, 0, 500);
    EXPECT_EQ(HeldRows(), a);
    // Bits no row holds are the synthesizer's own throughout.
    EXPECT_EQ(link.Held().bytes, Filled(3));
}

TEST_F(PatchMorphTest, KeepIsOneStepAndLeavingOrAnUndoPutsABack) {
    StartFrom(Filled(3));
    session.Apply(PatchChange::Row(kCutoffRow, 2), ChangeSource::Screen);
    const PatchBytes a = session.Patch();
    const std::size_t steps = session.History().UndoCount();
    morph.SetTarget(b);

    struct Case {
        const char* name;
        std::function<void()> end;
        PatchBytes after;
        std::size_t addedSteps;
    };
    const std::vector<Case> cases{
        {"leave", [&] { morph.Leave(); }, a, 0},
        {"undo", [&] { session.Undo(); }, a, 0},
        {"keep", [&] { morph.Keep(); }, Blend(a, b, 90), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Turn(0, 90, 20'000);
        ASSERT_EQ(session.Patch(), Blend(a, b, 90));
        c.end();
        EXPECT_EQ(session.Patch(), c.after);
        EXPECT_EQ(HeldRows(), c.after);
        EXPECT_EQ(session.History().UndoCount(), steps + c.addedSteps);
    }
    // The kept blend is the new end A; one undo brings the edit before back.
    EXPECT_EQ(morph.A(), Blend(a, b, 90));
    session.Undo();
    EXPECT_EQ(session.Patch(), a);
    EXPECT_EQ(HeldRows(), a);
}

TEST_F(PatchMorphTest, ATravelStartsFromTheEditAsItIsNowWhateverCameBefore) {
    StartFrom(Filled(3));
    session.Apply(PatchChange::Row(kCutoffRow, 2), ChangeSource::Screen);
    const PatchBytes r = session.Patch();
    struct Case {
        const char* name;
        int keptAt; // the travel kept there first; -1: left at the middle
        std::function<void()> after;
    };
    const std::vector<Case> cases{
        {"kept halfway, undone", 64, [&] { session.Undo(); }},
        {"kept at B, undone", kMorphLast, [&] { session.Undo(); }},
        {"kept, undone, redone", 64,
         [&] {
             session.Undo();
             session.Redo();
         }},
        {"kept, then a row edited", 64,
         [&] { session.Apply(PatchChange::Row(kCutoffRow, 9), ChangeSource::Screen); }},
        {"kept, compared and back", 64,
         [&] {
             session.SetComparing(true);
             session.SetComparing(false);
         }},
        {"left, an earlier edit undone", -1, [&] { session.Undo(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        session.Apply(PatchChange::Whole(r), ChangeSource::Randomise);
        morph.SetTarget(b);
        Turn(0, c.keptAt < 0 ? 64 : c.keptAt, 20'000);
        if (c.keptAt < 0)
            morph.Leave();
        else
            morph.Keep();
        c.after();
        const PatchBytes now = session.Patch();
        ASSERT_NE(now, b);

        Turn(0, 32, 20'000);
        EXPECT_EQ(session.Patch(), Blend(now, b, 32));
        EXPECT_EQ(HeldRows(), Blend(now, b, 32));
        morph.Leave();
        EXPECT_EQ(session.Patch(), now);
    }
}

TEST_F(PatchMorphTest, ATravelWhileComparingStartsFromTheEditAndLeavesBackToIt) {
    StartFrom(Filled(3));
    session.Apply(PatchChange::Row(kCutoffRow, 2), ChangeSource::Screen);
    const PatchBytes a = session.Patch();
    morph.SetTarget(b);
    session.SetComparing(true);
    ASSERT_NE(session.Patch(), a);

    Turn(0, 90, 20'000);
    EXPECT_EQ(session.Patch(), Blend(a, b, 90));
    morph.Leave();
    EXPECT_EQ(session.Patch(), a);
    EXPECT_EQ(HeldRows(), a);
}

TEST(BrowsePlace, StepsWithinTheListAndStopsAtItsEnds) {
    constexpr std::optional<std::size_t> kNone;
    struct Case {
        const char* name;
        std::optional<std::size_t> from;
        std::size_t count;
        int direction;
        std::optional<std::size_t> expected;
    };
    const Case cases[] = {
        {"an empty library, on", kNone, 0, 1, kNone},
        {"an empty library, back", kNone, 0, -1, kNone},
        {"nothing chosen, on: the first", kNone, 5, 1, 0},
        {"nothing chosen, back: the last", kNone, 5, -1, 4},
        {"on from the middle", 2, 5, 1, 3},
        {"back from the middle", 2, 5, -1, 1},
        {"back from the first", 0, 5, -1, kNone},
        {"on from the last", 4, 5, 1, kNone},
        {"on from the first", 0, 5, 1, 1},
        {"back from the last", 4, 5, -1, 3},
        {"a list of one, either way", 0, 1, 1, kNone},
        {"a place the list has lost: as if none", 7, 5, -1, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BrowsePlace(c.from, c.count, c.direction), c.expected) << c.name;
}

// Browsing a list of patches from the controller, the wire's pace kept by a clock of its
// own, every patch with bits no row holds.
class PatchBrowseTest : public PatchSessionTest {
protected:
    int64_t nowUs = 0;
    std::optional<int64_t> timerUs;
    PatchBrowse browse{session, link, [this] { return nowUs; },
                       [this](int64_t delayUs) { timerUs = nowUs + delayUs; }};

    void RunTimer(int64_t until) {
        while (timerUs && *timerUs <= until) {
            nowUs = *timerUs;
            timerUs.reset();
            browse.StepDue();
        }
    }
    // Each patch gapUs after the one before; then the timer runs out as often as set.
    void Steps(const std::vector<PatchBytes>& patches, int64_t gapUs) {
        for (const PatchBytes& patch : patches) {
            RunTimer(nowUs + gapUs);
            nowUs += gapUs;
            browse.Step(patch);
        }
        RunTimer(INT64_MAX);
    }
};

TEST_F(PatchBrowseTest, QuickStepsGoFirstAtOnceAndEndOnTheLastPatchUnrecorded) {
    StartFrom(Filled(3));
    std::vector<PatchBytes> patches;
    for (uint8_t seed = 10; seed < 50; ++seed)
        patches.push_back(Filled(seed));

    nowUs = 1'000'000;
    browse.Step(patches.front());
    // The first step's changes are on the wire before any timer ran.
    EXPECT_FALSE(wire.sent.empty());
    EXPECT_EQ(link.Held().bytes, patches.front());
    wire.sent.clear();
    Steps(patches, 300);
    // Each patch differs from the last in every byte: a step a patch would be 26 each.
    EXPECT_LT(wire.sent.size(), patches.size() * kPatchByteCount / 2);
    EXPECT_EQ(link.Held().bytes, patches.back());
    EXPECT_EQ(session.Patch(), RowsOf(patches.back()));
    EXPECT_TRUE(session.Browsing());
    EXPECT_EQ(session.History().UndoCount(), 0u);
}

TEST_F(PatchBrowseTest, KeepIsOneStepAsAnAuditionAndLeavingUndoOrAnEditEndIt) {
    StartFrom(Filled(3));
    session.Apply(PatchChange::Row(kCutoffRow, 2), ChangeSource::Screen);
    const PatchBytes before = session.Patch();
    const std::size_t steps = session.History().UndoCount();
    const PatchBytes browsed = Filled(60);

    struct Case {
        const char* name;
        std::function<void()> end;
        PatchBytes after;
        std::size_t addedSteps;
    };
    PatchBytes edited = RowsOf(browsed);
    edited[kParamRows[kCutoffRow].dumpIndex] =
        uint8_t((edited[kParamRows[kCutoffRow].dumpIndex] & ~0x3F) | 5);
    const std::vector<Case> cases{
        {"leave", [&] { browse.Leave(); }, before, 0},
        {"undo", [&] { session.Undo(); }, before, 0},
        // The same row as the edit before the browse, within a gesture's time: a step of
        // its own all the same, from the patch before.
        {"an edit: on the patch browsed to",
         [&] { session.Apply(PatchChange::Row(kCutoffRow, 5), ChangeSource::Controller); }, edited,
         1},
        {"keep", [&] { browse.Keep(); }, RowsOf(browsed), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (session.Patch() != before) {
            session.Undo();
            ASSERT_EQ(session.Patch(), before);
        }
        Steps({Filled(50), browsed}, 20'000);
        ASSERT_TRUE(session.Browsing());
        c.end();
        EXPECT_FALSE(session.Browsing());
        EXPECT_EQ(session.Patch(), c.after);
        EXPECT_EQ(RowsOf(link.Held().bytes), c.after);
        EXPECT_EQ(session.History().UndoCount(), steps + c.addedSteps);
    }
    // Kept as an audition, with the file's bits no row holds; Compare's reference is the
    // patch kept.
    EXPECT_EQ(link.Held().bytes, browsed);
    EXPECT_EQ(session.History().Reference(), RowsOf(browsed));
    // Nothing to keep or leave once it ended.
    browse.Leave();
    EXPECT_EQ(session.Patch(), RowsOf(browsed));
}

TEST_F(PatchBrowseTest, KeepingWhileAStepWaitsKeepsTheNewestAndLeavingDropsIt) {
    StartFrom(Filled(3));
    const PatchBytes before = session.Patch();
    nowUs = 1'000'000;
    browse.Step(Filled(20));
    browse.Step(Filled(21)); // waits: the wire carries the first
    browse.Step(Filled(22));
    ASSERT_TRUE(timerUs);
    browse.Keep();
    EXPECT_EQ(link.Held().bytes, Filled(22));
    EXPECT_EQ(session.History().Edited(), RowsOf(Filled(22)));
    RunTimer(INT64_MAX);
    EXPECT_EQ(link.Held().bytes, Filled(22));

    session.Undo();
    ASSERT_EQ(session.Patch(), before);
    nowUs += 1'000'000;
    browse.Step(Filled(30));
    browse.Step(Filled(31));
    browse.Leave();
    RunTimer(INT64_MAX);
    EXPECT_EQ(session.Patch(), before);
    EXPECT_EQ(RowsOf(link.Held().bytes), before);
    EXPECT_FALSE(session.Browsing());
}

} // namespace
