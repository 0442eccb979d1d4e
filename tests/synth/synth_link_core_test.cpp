// The synthesizer link on a wire of the test's own: what it sends, what it knows the
// synthesizer holds, and whose the answers are.
#include "synth/dw6000_sysex.h"
#include "synth/synth_link.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using Timer = SynthLink::Timer;

const Bytes kRequest{0xF0, 0x42, 0x30, 0x04, 0x10, 0xF7};

struct FakeWire : SynthLink::Wire {
    bool open = true;
    std::vector<Bytes> sent;
    bool refetchRunning = false;
    bool answerRunning = false;
    bool fetchRunning = false;

    bool Open() const override { return open; }
    void Send(std::span<const uint8_t> message) override {
        sent.emplace_back(message.begin(), message.end());
    }
    void StartTimer(Timer timer, int) override { Running(timer) = true; }
    void StopTimer(Timer timer) override { Running(timer) = false; }
    bool& Running(Timer timer) {
        switch (timer) {
        case Timer::Refetch:
            return refetchRunning;
        case Timer::Answer:
            return answerRunning;
        case Timer::Fetch:
            break;
        }
        return fetchRunning;
    }
    std::vector<Bytes> Take() { return std::exchange(sent, {}); }
};

Bytes Change(int byte, int value) {
    return {0xF0, 0x42, 0x30, 0x04, 0x41, uint8_t(byte), uint8_t(value), 0xF7};
}

Bytes Dump(const PatchBytes& patch) {
    const Dw6000Dump dump = MakeDump(patch);
    return Bytes(dump.begin(), dump.end());
}

// A patch as an expanded instrument sends it: wave bank bits set, Portamento 10.
PatchBytes Expanded() {
    PatchBytes patch{};
    patch[1] = 0x60 | 10;
    patch[2] = 0x40 | 20;
    patch[21] = 0x40 | 3;
    return patch;
}

PatchBytes RowsOf(PatchBytes patch) {
    for (int byte = 0; byte < kPatchByteCount; ++byte)
        patch[byte] &= kRowBits[byte];
    return patch;
}

class SynthLinkCore : public testing::Test {
protected:
    // The synthesizer's patch has come, so the link knows every byte.
    void Fetched(const PatchBytes& patch) {
        link.RequestPatch();
        link.DumpArrived(Dump(patch));
        wire.Take();
    }

    FakeWire wire;
    SynthLink link{wire};
};

TEST_F(SynthLinkCore, ARequestGoesOnlyThroughAnOpenPortAndANewLinkAsksOnceMore) {
    wire.open = false;
    link.RequestPatchOnNewLink();
    EXPECT_TRUE(wire.Take().empty());
    EXPECT_FALSE(wire.refetchRunning);

    wire.open = true;
    link.RequestPatchOnNewLink();
    EXPECT_EQ(wire.Take(), std::vector<Bytes>{kRequest});
    EXPECT_TRUE(wire.refetchRunning);
    link.RefetchDue();
    EXPECT_EQ(wire.Take(), std::vector<Bytes>{kRequest});
    link.DumpArrived(Dump(PatchBytes{}));
    EXPECT_FALSE(wire.refetchRunning);
    EXPECT_TRUE(link.Held().AllKnown());
}

TEST_F(SynthLinkCore, ARowEditKeepsEveryBitItsRowsDoNotHold) {
    struct Case {
        const char* what;
        bool fetched;
        int row;
        int value; // in position
        Bytes sent;
    };
    const Case cases[] = {
        {"Portamento over a wave bank", true, 2, 11, Change(1, 0x60 | 11)},
        {"Osc1 Level over its bit 6", true, 3, 31, Change(2, 0x40 | 31)},
        {"MG Delay beside Kbd Track", true, 26, 11, Change(21, 0x40 | 11)},
        {"Kbd Track beside MG Delay", true, 25, 0x20, Change(21, 0x20 | 3)},
        {"nothing known: the rows' byte", false, 2, 11, Change(1, 11)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeWire fresh;
        SynthLink one(fresh);
        if (c.fetched) {
            one.RequestPatch();
            one.DumpArrived(Dump(Expanded()));
            fresh.Take();
        }
        PatchBytes rows = RowsOf(Expanded());
        const ParamRow& row = kParamRows[c.row];
        rows[row.dumpIndex] = uint8_t((rows[row.dumpIndex] & ~row.mask) | c.value);
        one.SendRow(c.row, rows);
        EXPECT_EQ(fresh.Take(), std::vector<Bytes>{c.sent});
        EXPECT_EQ(one.Held().bytes[row.dumpIndex], c.sent[6]);
    }
}

// The synthesizer tells nothing of its own panel's edits: a whole patch sends every
// byte, whatever the link believes it holds; a load that follows one of its own sends
// only the bytes that differ.
TEST_F(SynthLinkCore, AWholeLoadSendsEveryByteAndAFollowingOneWhatDiffers) {
    Fetched(Expanded());
    PatchBytes wanted = RowsOf(Expanded());
    wanted[5] = 40;
    wanted[1] = 12;
    EXPECT_EQ(link.LoadChanges(wanted), 2u);
    EXPECT_EQ(wire.Take(), (std::vector<Bytes>{Change(1, 0x60 | 12), Change(5, 40)}));
    EXPECT_EQ(link.LoadChanges(wanted), 0u);

    // Cutoff 40 turned to 12 on the panel, unheard: the same patch again puts 40 back.
    EXPECT_EQ(link.Load(wanted), std::size_t(kPatchByteCount));
    const std::vector<Bytes> sent = wire.Take();
    ASSERT_EQ(sent.size(), std::size_t(kPatchByteCount));
    const PatchBytes loaded = LoadedPatch(link.Held(), wanted);
    for (int byte = 0; byte < kPatchByteCount; ++byte)
        EXPECT_EQ(sent[byte], Change(byte, loaded[byte])) << byte;
    EXPECT_EQ(loaded[1], 0x60 | 12) << "the bits no row holds stay as the synthesizer's";

    // A program change chosen on the synthesizer: nothing is known until its dump.
    EXPECT_EQ(link.Program(), std::nullopt);
    link.ProgramChanged(5);
    EXPECT_EQ(link.Program(), 5) << "the program the synthesizer plays, for a write to default to";
    EXPECT_EQ(link.LoadChanges(wanted), std::size_t(kPatchByteCount));
    EXPECT_EQ(wire.Take().size(), std::size_t(kPatchByteCount));
    EXPECT_EQ(link.LoadChanges(wanted), 0u);
}

// A dump answering a request sent before some bytes went: those bytes are the
// synthesizer's as sent, in what the link holds and in the rows it keeps, and nothing
// goes again.
TEST_F(SynthLinkCore, BytesSentDuringAFetchStayAsSentAndNothingGoesAgain) {
    Fetched(PatchBytes{});
    link.RequestPatch();
    PatchBytes wanted{};
    wanted[5] = 40;
    wanted[24] = 0x0F;
    link.LoadChanges(wanted);
    wire.Take();
    PatchBytes answer{};
    answer[7] = 3;
    const SynthLink::Rows kept = link.DumpArrived(Dump(answer));
    SynthLink::Rows expected;
    for (int row = 0; row < kParamCount; ++row)
        expected[row] = kParamRows[row].dumpIndex == 5 || kParamRows[row].dumpIndex == 24;
    EXPECT_EQ(kept, expected);
    EXPECT_TRUE(wire.Take().empty());
    PatchBytes holds = answer;
    holds[5] = 40;
    holds[24] = 0x0F;
    EXPECT_EQ(link.Held().bytes, holds);
}

// A request lost, an edit, then a program chosen on the synthesizer: the dump of the new
// program is taken as it is, and the fetch timer runs only while a request waits.
TEST_F(SynthLinkCore, AfterAProgramChangeTheNewProgramWinsOverALostRequestsEdits) {
    Fetched(PatchBytes{});
    EXPECT_FALSE(wire.fetchRunning);
    link.RequestPatch();
    EXPECT_TRUE(wire.fetchRunning);
    PatchBytes rows{};
    rows[5] = 27;
    link.SendRow(6, rows); // VCF Cutoff, in byte 5
    link.FetchTimedOut();
    link.ProgramChanged(41);
    link.RequestPatch();
    PatchBytes program{};
    program[5] = 0x16;
    EXPECT_EQ(link.DumpArrived(Dump(program)), SynthLink::Rows());
    EXPECT_EQ(link.Held().bytes, program);
    EXPECT_EQ(wire.Take().size(), 3u) << "two requests and the edit, nothing again";
}

// A conversation's program changes undone: back to the program played before, on the
// synthesizer's channel, only when it plays another; a program not known before is not
// known after, so nothing is offered as the one played.
TEST_F(SynthLinkCore, BackToThePreviousProgramOnlyWhenKnownAndLeft) {
    struct Case {
        const char* what;
        std::optional<int> before;
        int now;
        std::vector<Bytes> sent;
        std::optional<int> playing;
    };
    const Case cases[] = {
        {"left", 22, 63, {{0xC4, 22}}, 22},
        {"still on it", 63, 63, {}, 63},
        {"not known", std::nullopt, 63, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SynthLink backed{wire};
        backed.SetChannel(4);
        backed.ProgramChanged(c.now);
        backed.BackTo(c.before);
        EXPECT_EQ(wire.Take(), c.sent);
        EXPECT_EQ(backed.Program(), c.playing);
    }
}

// A conversation of the test's own: it starts with a program change, notes each event,
// and ends on a three-byte block.
struct ScriptedSequence : SynthSequence {
    std::vector<std::string> heard;
    bool ended = false;

    SequenceStep Step(const std::string& what,
                      SequenceStep::Timer timer = SequenceStep::Timer::Restart) {
        heard.push_back(what);
        if (what == "start")
            return {{{0xC0, 5}}, timer};
        return {{}, timer};
    }
    SequenceStep Start() override { return Step("start"); }
    SequenceStep Answer(std::span<const uint8_t> block) override {
        ended = block.size() == 3; // the test's "end"
        return Step(ended ? "end" : "answer",
                    ended ? SequenceStep::Timer::Stop : SequenceStep::Timer::Restart);
    }
    SequenceStep Timeout() override { return Step("timeout"); }
    SequenceStep Cancel() override {
        ended = true;
        return Step("cancel", SequenceStep::Timer::Stop);
    }
    bool Ended() const override { return ended; }
};

TEST_F(SynthLinkCore, AConversationTakesTheAnswersUntilItEnds) {
    Fetched(Expanded());
    link.RequestPatchOnNewLink();
    wire.Take();
    ScriptedSequence sequence;
    int steps = 0;
    link.Start(sequence, 300, [&] { ++steps; });
    // The window's request is not answered yet: taken for the conversation's first answer,
    // its dump would be filed as a program. The conversation waits for it.
    EXPECT_FALSE(link.Busy());
    EXPECT_FALSE(wire.refetchRunning); // its request would be answered among the sequence's
    EXPECT_TRUE(wire.answerRunning);
    link.RequestPatch(); // nor may the window ask again meanwhile
    EXPECT_TRUE(wire.Take().empty());
    EXPECT_TRUE(sequence.heard.empty());
    link.DumpArrived(Dump(Expanded()));
    link.AnswerTimedOut(); // the timer the answer restarted at 0 ms: the window has shown it
    EXPECT_TRUE(link.Busy());
    EXPECT_TRUE(wire.answerRunning);
    EXPECT_FALSE(link.Held().known.any()); // the program change it sent

    link.RefetchDue();
    link.RequestPatch();
    link.Answer(Dump(Expanded()));
    EXPECT_TRUE(link.Held().AllKnown()); // a dump says what the synthesizer holds, whoever asked
    link.AnswerTimedOut();
    link.Answer(Bytes{0xF0, 0x00, 0xF7});
    EXPECT_EQ(sequence.heard, (std::vector<std::string>{"start", "answer", "timeout", "end"}));
    EXPECT_EQ(steps, 4);
    EXPECT_FALSE(link.Busy());
    EXPECT_FALSE(wire.answerRunning);
    // Only the sequence's message went: no request of the window's came among them.
    EXPECT_EQ(wire.Take(), (std::vector<Bytes>{{0xC0, 5}}));

    link.Cancel(); // nothing runs: nothing happens
    EXPECT_EQ(steps, 4);
}

// A request of the window's lost on the way: the conversation waits for its answer only
// until the answer timer runs out.
TEST_F(SynthLinkCore, AConversationBeginsWhenTheWindowsAnswerIsLost) {
    link.RequestPatch();
    wire.Take();
    ScriptedSequence sequence;
    link.Start(sequence, 300, [] {});
    EXPECT_TRUE(sequence.heard.empty());
    link.AnswerTimedOut();
    EXPECT_EQ(sequence.heard, std::vector<std::string>{"start"});
    EXPECT_TRUE(link.Busy());
}

TEST_F(SynthLinkCore, AConversationCancelledBeforeItBeganSendsNothing) {
    link.RequestPatch();
    wire.Take();
    ScriptedSequence sequence;
    int steps = 0;
    link.Start(sequence, 300, [&] { ++steps; });
    link.Cancel();
    EXPECT_EQ(sequence.heard, std::vector<std::string>{"cancel"});
    EXPECT_TRUE(wire.Take().empty());
    EXPECT_EQ(steps, 1);
    EXPECT_FALSE(link.Busy());
    link.AnswerTimedOut(); // the wait's timer, had it run on
    EXPECT_EQ(sequence.heard, std::vector<std::string>{"cancel"});
}

// A request that gets no answer goes again in the other SysEx form, once; the form that is
// answered is told once and carries every later message. Over a new connection the first
// form is asked once more. On channel 1 the two forms are the same bytes.
TEST_F(SynthLinkCore, AnUnansweredRequestTriesTheOtherFormAndKeepsTheOneAnswered) {
    const Bytes on5{0xF0, 0x42, 0x34, 0x04, 0x10, 0xF7};
    struct Case {
        const char* what;
        int channel;
        bool takesOnChannel; // answers 3n only; else 30 only; never with neither
        bool answers;
        std::vector<Bytes> requests;
        std::vector<SysexForm> learned;
    };
    const Case cases[] = {
        {"30 on channel 5", 4, false, true, {kRequest}, {SysexForm::Plain}},
        {"3n on channel 5", 4, true, true, {kRequest, on5}, {SysexForm::OnChannel}},
        {"no answer on channel 5", 4, false, false, {kRequest, on5, kRequest, on5}, {}},
        {"no answer on channel 1", 0, false, false, {kRequest, kRequest}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeWire fresh;
        SynthLink probing(fresh);
        std::vector<SysexForm> learned;
        probing.OnFormLearned([&](SysexForm form) { learned.push_back(form); });
        probing.SetChannel(c.channel);
        probing.RequestPatchOnNewLink();
        std::vector<Bytes> requests;
        for (int due = 0; due < 6; ++due) {
            const std::vector<Bytes> sent = fresh.Take();
            requests.insert(requests.end(), sent.begin(), sent.end());
            if (!fresh.refetchRunning)
                break;
            const bool taken = (requests.back()[2] == 0x30) != c.takesOnChannel;
            if (c.answers && taken)
                probing.DumpArrived(Dump(PatchBytes{}));
            else {
                fresh.refetchRunning = false; // it ran out
                probing.RefetchDue();
            }
        }
        EXPECT_EQ(requests, c.requests);
        EXPECT_EQ(learned, c.learned);
        EXPECT_FALSE(fresh.refetchRunning);
        // What goes next is in the form answered, or in 30 when none was.
        const uint8_t format = c.takesOnChannel && c.answers ? 0x34 : 0x30;
        probing.SendRow(6, PatchBytes{});
        probing.RequestPatch();
        const std::vector<Bytes> later = fresh.Take();
        ASSERT_EQ(later.size(), 2u);
        EXPECT_EQ(later[0][2], format);
        EXPECT_EQ(later[1][2], format);
        EXPECT_EQ(probing.Form().Known(), c.answers);
    }
}

} // namespace
