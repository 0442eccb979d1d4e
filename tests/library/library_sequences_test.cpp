// The backup and write conversations, fed answers and timeouts as the synthesizer and
// the timer would give them.
#include "library/library_sequences.h"
#include "sim/dw6000_sim.h"
#include "synth/dw6000_sysex.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <optional>
#include <string>

namespace {

using Bytes = std::vector<uint8_t>;
using Timer = SequenceStep::Timer;

Bytes DumpBlock(uint8_t fill, uint8_t format = 0x30) {
    Bytes dump{0xF0, 0x42, format, 0x04, 0x40};
    dump.resize(31, fill);
    dump.push_back(0xF7);
    return dump;
}
const Bytes kCompleted{0xF0, 0x42, 0x30, 0x04, 0x21, 0xF7};
const Bytes kRefused{0xF0, 0x42, 0x30, 0x04, 0x22, 0xF7};
const Bytes kRequest{0xF0, 0x42, 0x30, 0x04, 0x10, 0xF7};

// The edit buffer as a backup begins: a sound no program of these tests holds.
const PatchBytes kSoundBefore = [] {
    PatchBytes sound;
    sound.fill(0x7F);
    return sound;
}();

std::vector<Bytes> AskFor(int program) {
    return {{0xC0, static_cast<uint8_t>(program)}, kRequest};
}

// Feeds a backup one event per letter: a answer (a dump), x a block that is no answer,
// t timeout, c cancel. Returns the last step.
SequenceStep Feed(BackupSequence& backup, const std::string& events) {
    SequenceStep step;
    for (const char event : events) {
        switch (event) {
        case 'a':
            step = backup.Answer(DumpBlock(static_cast<uint8_t>(backup.Done())));
            break;
        case 'x':
            step = backup.Answer(kCompleted);
            break;
        case 't':
            step = backup.Timeout();
            break;
        case 'c':
            step = backup.Cancel();
            break;
        }
    }
    return step;
}

TEST(BackupSequence, AsksEachProgramAsSoonAsTheLastAnswered) {
    BackupSequence backup({}, kSoundBefore);
    SequenceStep step = backup.Start();
    EXPECT_EQ(step.send, AskFor(0));
    EXPECT_EQ(step.timer, Timer::Restart);
    for (int program = 1; program < kProgramCount; ++program) {
        step = Feed(backup, "a");
        ASSERT_EQ(step.send, AskFor(program));
        EXPECT_EQ(step.timer, Timer::Restart);
    }
    step = Feed(backup, "a");
    EXPECT_TRUE(step.send.empty());
    EXPECT_EQ(step.timer, Timer::Stop);
    EXPECT_FALSE(backup.Running());
    EXPECT_FALSE(backup.Cancelled());
    EXPECT_TRUE(backup.Missing().empty());
    for (int program = 0; program < kProgramCount; ++program)
        EXPECT_EQ((*backup.Dumps()[program])[5], program);
}

TEST(BackupSequence, SilenceRetriesOnceThenMovesOn) {
    struct Case {
        const char* events;
        int done;
        std::vector<int> missing;
        std::vector<Bytes> lastSend;
        Timer lastTimer;
    };
    const Case cases[] = {
        {"t", 0, {}, AskFor(0), Timer::Restart},      // asked again
        {"ta", 0, {}, {}, Timer::Restart},            // kept; the other answer may come
        {"taa", 1, {}, AskFor(1), Timer::Restart},    // both came: next program
        {"tat", 1, {}, AskFor(1), Timer::Restart},    // the other never came
        {"tt", 0, {}, {}, Timer::Restart},            // left out, waiting for stragglers
        {"tta", 0, {}, {}, Timer::Keep},              // a straggler, dropped
        {"ttaa", 1, {0}, AskFor(1), Timer::Restart},  // both stragglers came
        {"ttt", 1, {0}, AskFor(1), Timer::Restart},   // none came
        {"attta", 3, {1}, AskFor(3), Timer::Restart}, //
        {"x", 0, {}, {}, Timer::Keep},                // no answer: keeps waiting
        {"ac", 1, {}, {}, Timer::Stop},               // cancelled
        {"act", 1, {}, {}, Timer::Keep},              // a late timeout does nothing
        {"aca", 1, {}, {}, Timer::Keep},              // nor a late answer
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.events);
        BackupSequence backup({}, kSoundBefore);
        backup.Start();
        const SequenceStep step = Feed(backup, c.events);
        EXPECT_EQ(backup.Done(), c.done);
        EXPECT_EQ(backup.Missing(), c.missing);
        EXPECT_EQ(step.send, c.lastSend);
        EXPECT_EQ(step.timer, c.lastTimer);
    }
}

// Only a backup that holds every program is a whole bank: one that left a program out,
// was stopped, or still runs lacks programs, and its bank is filed as partial.
TEST(BackupSequence, WholeOnlyWithASureDumpOfEveryProgram) {
    const std::string all(kProgramCount, 'a');
    struct Case {
        const char* what;
        std::string events;
        bool whole;
    };
    const Case cases[] = {
        {"every program answered", all, true},
        {"program 11 silent", "ttt" + all.substr(1), false},
        {"stopped after three", "aaac", false},
        {"still running", "aaa", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BackupSequence backup({}, kSoundBefore);
        backup.Start();
        Feed(backup, c.events);
        EXPECT_EQ(backup.Whole(), c.whole);
    }
}

TEST(BackupSequence, ALateAnswerIsNeverTakenForTheNextProgram) {
    BackupSequence backup({}, kSoundBefore);
    backup.Start();
    backup.Timeout();              // program 0 asked again
    backup.Answer(DumpBlock(0xA)); // the first request's answer, late
    EXPECT_EQ(backup.Done(), 0);   // the retry's answer is still to come
    backup.Answer(DumpBlock(0xB)); // the retry's answer
    EXPECT_EQ(backup.Done(), 1);
    backup.Answer(DumpBlock(0xC)); // program 1's
    EXPECT_EQ((*backup.Dumps()[0])[5], 0xA);
    EXPECT_EQ((*backup.Dumps()[1])[5], 0xC);

    // Program 2 left out; both its answers come after all, and are dropped.
    Feed(backup, "tt");
    backup.Answer(DumpBlock(0xD));
    EXPECT_EQ(backup.Done(), 2);
    backup.Answer(DumpBlock(0xE));
    EXPECT_EQ(backup.Done(), 3);
    backup.Answer(DumpBlock(0xF)); // program 3's
    EXPECT_FALSE(backup.Dumps()[2]);
    EXPECT_EQ((*backup.Dumps()[3])[5], 0xF);
    EXPECT_EQ(backup.Missing(), std::vector<int>{2});
}

// A dump cut short or a write's answer is no program; a whole dump of any format byte is
// (OnChannel5ProgramChangesGoOnItAndSysexInItsForm).
TEST(BackupSequence, OnlyAWholeDumpAnswers) {
    BackupSequence backup({}, kSoundBefore);
    backup.Start();
    const Bytes whole = DumpBlock(1);
    Bytes cut(whole.begin(), whole.begin() + 20);
    cut.push_back(0xF7);
    for (const Bytes& block : {cut, kCompleted})
        EXPECT_EQ(backup.Answer(block).timer, Timer::Keep);
    EXPECT_EQ(backup.Done(), 0);
}

TEST(BackupSequence, EveryProgramSilentEndsWithAllMissing) {
    BackupSequence backup({}, kSoundBefore);
    backup.Start();
    Feed(backup, std::string(3 * kProgramCount, 't'));
    EXPECT_FALSE(backup.Running());
    EXPECT_EQ(backup.Missing().size(), static_cast<std::size_t>(kProgramCount));
}

// A conversation against a simulated DW-6000, on a clock of the test's own: a message
// reaches the synthesizer kWay after it went and its answer comes back kWay later; a
// pause, or the answer timeout, passes on the clock. What the synthesizer holds is
// followed as the link follows it.
struct SimulatedRun {
    using Ms = std::chrono::milliseconds;
    static constexpr Ms kWay{2};
    static constexpr Ms kAnswerTimeout{1000};

    explicit SimulatedRun(Dw6000Settings settings) : synth(settings) {
        std::copy(synth.EditBuffer().begin(), synth.EditBuffer().end(), held.bytes.begin());
        held.known.set();
    }

    void Follow(const Bytes& message) {
        if (message.size() == 8 && message[4] == 0x41) {
            held.bytes[message[5]] = message[6];
            held.known.set(message[5]);
        } else if ((message[0] & 0xF0) == 0xC0) {
            held.known.reset();
        } else if (IsWholeDw6000Dump(message)) {
            std::copy_n(message.begin() + kPatchDataOffset, kPatchByteCount, held.bytes.begin());
            held.known.set();
        }
    }

    void Run(SynthSequence& sequence) {
        std::deque<std::pair<Ms, Bytes>> answers;
        const Ms never = Ms::max();
        Ms timerAt = never;
        SequenceStep step = sequence.Start();
        for (;;) {
            for (const MidiBytes& message : step.send) {
                Follow(message);
                requests += message == kRequest;
                if (programChangesIgnored && (message[0] & 0xF0) == 0xC0)
                    continue;
                for (const MidiMessage& answer :
                     synth.Receive(message.data(), message.size(), Dw6000Sim::Time{} + now + kWay))
                    answers.emplace_back(now + 2 * kWay, answer);
            }
            if (step.timer == Timer::Restart)
                timerAt = now + kAnswerTimeout;
            else if (step.timer == Timer::Pause)
                timerAt = now + Ms(step.pauseMs);
            else if (step.timer == Timer::Stop)
                timerAt = never;
            if (sequence.Ended())
                return;
            if (!answers.empty() && answers.front().first <= timerAt) {
                now = answers.front().first;
                const Bytes answer = answers.front().second;
                answers.pop_front();
                Follow(answer);
                step = sequence.Answer(answer);
            } else {
                ASSERT_NE(timerAt, never) << "nothing more can happen";
                now = timerAt;
                timerAt = never;
                step = sequence.Timeout();
            }
        }
    }

    Dw6000Sim synth;
    // As by a synthesizer on another channel, or one that takes only notes.
    bool programChangesIgnored = false;
    HeldPatch held;
    Ms now{0};
    int requests = 0;
};

PatchBytes SoundOf(const Dw6000Patch& patch) {
    PatchBytes sound;
    std::copy(patch.begin(), patch.end(), sound.begin());
    return sound;
}

// However long a program takes to load, each program's own sound is backed up; an
// instrument that loads at once is asked once a program, one that takes its time costs
// little more than the time itself.
TEST(BackupSequence, ReadsEachProgramWhateverItsLoadTime) {
    using Ms = std::chrono::milliseconds;
    struct Case {
        int loadMs;
        bool beforeKnown;
        int playing; // as the backup begins
        int mostRequests;
        Ms longest;
    };
    // Per program a round trip of 4 ms, and the load.
    const Case cases[] = {
        {0, true, 63, 64, Ms(64 * 4)},
        {0, false, 63, 65, Ms(65 * 4)},
        // Program 11's answer, the sound before, is asked for again at the end.
        {0, true, 0, 65, Ms(65 * 4)},
        {20, true, 63, 80, Ms(64 * (20 + 4) * 5 / 4)},
        {20, true, 0, 80, Ms(64 * (20 + 4) * 5 / 4)},
        {100, true, 63, 100, Ms(64 * (100 + 4) * 5 / 4)},
        {100, false, 0, 101, Ms(64 * (100 + 4) * 5 / 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.loadMs << " ms, sound before " << (c.beforeKnown ? "known" : "asked for")
                     << ", playing " << c.playing);
        SimulatedRun run(Dw6000Settings{.loadTime = Ms(c.loadMs)});
        run.synth.SelectProgram(c.playing);
        BackupSequence backup({}, c.beforeKnown ? std::optional(SoundOf(run.synth.EditBuffer()))
                                               : std::nullopt);
        run.Run(backup);
        EXPECT_TRUE(backup.Missing().empty());
        for (int p = 0; p < kProgramCount; ++p)
            ASSERT_EQ(PatchOfDump(*backup.Dumps()[p]), SoundOf(run.synth.Program(p)))
                << "program " << p;
        EXPECT_TRUE(backup.TookEffect());
        EXPECT_LE(run.requests, c.mostRequests);
        EXPECT_LE(run.now, c.longest);
    }
}

// Two programs that hold the same sound are both backed up, once the load must be done.
// Program changes that take no effect (the synthesizer on another channel) read one sound
// 64 times: no backup.
TEST(BackupSequence, EqualSoundsAreKeptAndOneSoundAlwaysTookNoEffect) {
    using Ms = std::chrono::milliseconds;
    SimulatedRun equal(Dw6000Settings{.loadTime = Ms(20)});
    const Bytes copy4To5[] = {{0xC0, 4}, {0xF0, 0x42, 0x30, 0x04, 0x11, 5, 0xF7}};
    for (const Bytes& message : copy4To5)
        equal.synth.Receive(message.data(), message.size(), Dw6000Sim::Time{} + Ms(-1000));
    ASSERT_EQ(equal.synth.Program(4), equal.synth.Program(5));
    BackupSequence backup({}, SoundOf(equal.synth.EditBuffer()));
    equal.Run(backup);
    for (int p = 0; p < kProgramCount; ++p)
        ASSERT_EQ(PatchOfDump(*backup.Dumps()[p]), SoundOf(equal.synth.Program(p)))
            << "program " << p;
    EXPECT_TRUE(backup.TookEffect());

    SimulatedRun elsewhere(Dw6000Settings{.loadTime = Ms(20)});
    elsewhere.programChangesIgnored = true;
    BackupSequence deaf({}, SoundOf(elsewhere.synth.EditBuffer()));
    elsewhere.Run(deaf);
    EXPECT_TRUE(deaf.Missing().empty());
    EXPECT_FALSE(deaf.TookEffect());
    EXPECT_EQ(elsewhere.requests, 64 + (64 - 1) * 9)
        << "each program after the first asked until the load must be done, none again";
}

// Program 11 playing as the backup begins answers as the sound before: it is asked again
// at the end, and until then it is no program of the backup.
TEST(BackupSequence, TheProgramPlayingIsAskedAgainAtTheEndOrDropped) {
    const PatchBytes playing{}; // as DumpBlock(0) holds it
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "to the end");
        BackupSequence backup({}, playing);
        backup.Start();
        Feed(backup, "aaa"); // program 0's answer is the sound playing
        EXPECT_TRUE(backup.Unsure(0));
        EXPECT_FALSE(backup.Unsure(1));
        if (cancel) {
            const int kept = backup.Kept();
            Feed(backup, "c");
            EXPECT_FALSE(backup.Dumps()[0]);
            EXPECT_GT(backup.Kept(), kept) << "the file is written again without it";
            continue;
        }
        SequenceStep step;
        for (int program = 3; program < kProgramCount; ++program)
            step = Feed(backup, "a");
        EXPECT_EQ(step.send, AskFor(0));
        EXPECT_TRUE(backup.Running());
        EXPECT_EQ(backup.Done(), kProgramCount - 1);
        EXPECT_FALSE(backup.Whole());
        backup.Answer(DumpBlock(0x40)); // after program 88's: program 11's own
        EXPECT_FALSE(backup.Running());
        EXPECT_TRUE(backup.Whole());
        EXPECT_FALSE(backup.Unsure(0));
        EXPECT_EQ((*backup.Dumps()[0])[5], 0x40);
        EXPECT_EQ(backup.Done(), kProgramCount);
    }
}

TEST(ProgramLoad, AsksAgainSoonerThanLaterAndKeepsWhatItLearnt) {
    ProgramLoad load;
    load.Changed();
    std::vector<int> pauses;
    for (int pause; (pause = load.AnswerUnchanged()) > 0;)
        pauses.push_back(pause);
    // Growing pauses, until the load must be done.
    EXPECT_EQ(pauses, (std::vector<int>{4, 8, 12, 16, 20, 24, 28, 32, 36}));
    EXPECT_EQ(load.DelayMs(), 0) << "equal sounds teach nothing";
    load.Changed();
    load.AnswerUnchanged();
    load.AnswerUnchanged();
    load.AnswerChanged();
    EXPECT_EQ(load.DelayMs(), 12);
    load.Changed();
    load.AnswerChanged();
    EXPECT_EQ(load.DelayMs(), 12) << "an answer on time keeps the pause";
    // Loads seen done after 12 ms: 20 ms more are enough to tell equal sounds.
    load.Changed();
    pauses.clear();
    for (int pause; (pause = load.AnswerUnchanged()) > 0;)
        pauses.push_back(pause);
    EXPECT_EQ(pauses, (std::vector<int>{4, 8, 12}));
    EXPECT_EQ(load.DelayMs(), 12);
}

// A job's patch: VCF Cutoff names its program, so each read-back is told apart.
PatchBytes PatchOf(int program) {
    PatchBytes patch{};
    patch[1] = 10;
    patch[5] = static_cast<uint8_t>(program + 1);
    return patch;
}

std::vector<WriteJob> Jobs(std::initializer_list<int> programs) {
    std::vector<WriteJob> jobs;
    for (const int program : programs)
        jobs.push_back({program, PatchOf(program)});
    return jobs;
}

Bytes DumpOf(const PatchBytes& patch) {
    const Dw6000Dump dump = MakeDump(patch);
    return Bytes(dump.begin(), dump.end());
}

Bytes Change(int byte, int value) {
    return {0xF0, 0x42, 0x30, 0x04, 0x41, uint8_t(byte), uint8_t(value), 0xF7};
}

Bytes WriteOf(int program) {
    return {0xF0, 0x42, 0x30, 0x04, 0x11, static_cast<uint8_t>(program), 0xF7};
}

// The synthesizer as the link knows it: every byte 0 but an expansion's wave bank.
HeldPatch Expanded() {
    HeldPatch held;
    held.bytes[1] = 0x60;
    held.known.set();
    return held;
}

TEST(WriteSequence, LoadsReadsBackAndWritesOnlyWhatArrived) {
    const HeldPatch held = Expanded();
    WriteSequence write(Jobs({22}), held);
    SequenceStep step = write.Start();
    // Only the bytes that differ, each whole, the wave bank kept; then the read-back.
    EXPECT_EQ(step.send, (std::vector<Bytes>{Change(1, 0x6A), Change(5, 23), kRequest}));
    EXPECT_EQ(step.timer, Timer::Restart);
    PatchBytes arrived = PatchOf(22);
    arrived[1] = 0x6A;
    step = write.Answer(DumpOf(arrived));
    EXPECT_EQ(step.send, std::vector<Bytes>{WriteOf(22)});
    EXPECT_EQ(step.timer, Timer::Restart);
    step = write.Answer(kCompleted);
    EXPECT_TRUE(step.send.empty());
    EXPECT_EQ(step.timer, Timer::Stop);
    EXPECT_EQ(write.Result(), WriteSequence::Outcome::Written);
    EXPECT_EQ(write.Written(), std::vector<int>{22});
}

// The synthesizer says "write completed" whatever its edit buffer holds: a load that did
// not arrive must never be written.
TEST(WriteSequence, AReadBackThatDiffersIsNeverWritten) {
    const HeldPatch held = Expanded();
    WriteSequence write(Jobs({22}), held);
    write.Start();
    PatchBytes old{};
    old[1] = 0x6A;
    old[5] = 12;
    const SequenceStep step = write.Answer(DumpOf(old));
    EXPECT_TRUE(step.send.empty());
    EXPECT_EQ(step.timer, Timer::Stop);
    EXPECT_EQ(write.Result(), WriteSequence::Outcome::NotTaken);
    ASSERT_TRUE(write.NotTaken());
    EXPECT_EQ(write.NotTaken()->program, 22);
    EXPECT_EQ(write.NotTaken()->byte, 5);
    EXPECT_EQ(write.NotTaken()->held, 12);
    EXPECT_EQ(write.NotTaken()->sent, 23);
    EXPECT_TRUE(write.Written().empty());
}

TEST(WriteSequence, RefusalSilenceMismatchAndCancelStopIt) {
    using Outcome = WriteSequence::Outcome;
    struct Case {
        // d the read-back as loaded, m one that differs, w completed, r refused, x no
        // answer, t timeout, c cancel
        const char* events;
        Outcome outcome;
        std::vector<int> written;
        int stoppedAt;
    };
    const Case cases[] = {
        {"dwdwdw", Outcome::Written, {0, 1, 2}, -1},
        {"dr", Outcome::Refused, {}, 0},
        {"dwdr", Outcome::Refused, {0}, 1},
        {"dwdrw", Outcome::Refused, {0}, 1}, // nothing after the refusal
        {"r", Outcome::Running, {}, 0},      // no write was asked for yet
        {"w", Outcome::Running, {}, 0},      //
        {"m", Outcome::NotTaken, {}, 0},     //
        {"dwm", Outcome::NotTaken, {0}, 1},  //
        {"t", Outcome::Running, {}, 0},      // the read-back asked for once more
        {"tt", Outcome::NoAnswer, {}, 0},    //
        {"tdw", Outcome::Running, {0}, 0},   // the other read-back may still come
        {"tdwd", Outcome::Running, {0}, 1},  // it came, and was not taken for the next
        {"tdwt", Outcome::Running, {0}, 1},  // it never came
        {"tdm", Outcome::NotTaken, {}, 0},   // it came, and the edit buffer had changed
        {"dt", Outcome::Running, {}, 0},     // the write asked for once more
        {"dtt", Outcome::NoAnswer, {}, 0},   //
        {"dtw", Outcome::Running, {0}, 0},   // the other answer may still come
        {"dtwr", Outcome::Refused, {0}, 0},  // and be a refusal
        {"dtww", Outcome::Running, {0}, 1},  //
        {"x", Outcome::Running, {}, 0},      //
        {"dwc", Outcome::Cancelled, {0}, 1}, //
        {"dwdwdwc", Outcome::Written, {0, 1, 2}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.events);
        const HeldPatch held = Expanded();
        WriteSequence write(Jobs({0, 1, 2}), held);
        write.Start();
        for (const char event : std::string(c.events)) {
            PatchBytes readBack = PatchOf(std::max(write.StoppedAt(), 0));
            readBack[1] = 0x6A;
            if (event == 'd')
                write.Answer(DumpOf(readBack));
            else if (event == 'm')
                write.Answer(DumpOf(PatchBytes{}));
            else if (event == 'w')
                write.Answer(kCompleted);
            else if (event == 'r')
                write.Answer(kRefused);
            else if (event == 'x')
                write.Answer(Bytes{0xF0, 0x7E, 0xF7});
            else if (event == 't')
                write.Timeout();
            else
                write.Cancel();
        }
        EXPECT_EQ(write.Result(), c.outcome);
        EXPECT_EQ(write.Written(), c.written);
        EXPECT_EQ(write.StoppedAt(), c.stoppedAt);
    }
}

TEST(WriteSequence, ABankIsReadBackProgramByProgramAtItsEnd) {
    const HeldPatch held = Expanded();
    WriteSequence write(Jobs({0, 1, 2}), held, true);
    EXPECT_EQ(write.StepCount(), 6);
    write.Start();
    const auto asLoaded = [](int program) {
        PatchBytes patch = PatchOf(program);
        patch[1] = 0x6A;
        return DumpOf(patch);
    };
    for (int program = 0; program < 3; ++program) {
        write.Answer(asLoaded(program));
        const SequenceStep step = write.Answer(kCompleted);
        if (program < 2)
            continue;
        // Read back from the first: a program change and a data save request.
        EXPECT_EQ(step.send, AskFor(0));
    }
    EXPECT_EQ(write.StepsDone(), 3);
    EXPECT_EQ(write.Answer(asLoaded(0)).send, AskFor(1));
    // Program 1 lost its patch since (another program's load, a user at the panel).
    EXPECT_EQ(write.Answer(DumpOf(PatchBytes{})).send, AskFor(2));
    EXPECT_EQ(write.Timeout().send, AskFor(2));
    SequenceStep step = write.Timeout();
    EXPECT_TRUE(step.send.empty()); // left out; a late answer is waited for once more
    step = write.Timeout();
    EXPECT_EQ(step.timer, Timer::Stop);
    EXPECT_EQ(write.Result(), WriteSequence::Outcome::Written);
    EXPECT_EQ(write.ReadBackDiffers(), std::vector<int>{1});
    EXPECT_EQ(write.ReadBackSilent(), std::vector<int>{2});
    EXPECT_EQ(write.StoppedAt(), -1);
}

// A bank is read back as written however long each program takes to load.
TEST(WriteSequence, ABankReadsBackAsWrittenWhateverTheLoadTime) {
    using Ms = std::chrono::milliseconds;
    for (const int loadMs : {0, 20, 100}) {
        SCOPED_TRACE(testing::Message() << loadMs << " ms");
        SimulatedRun run(Dw6000Settings{.loadTime = Ms(loadMs)});
        std::vector<WriteJob> jobs;
        for (int program = 0; program < 8; ++program)
            jobs.push_back({program, PatchOf(program), OtherBits::Wanted});
        WriteSequence write(jobs, run.held, true);
        run.Run(write);
        EXPECT_EQ(write.Result(), WriteSequence::Outcome::Written);
        EXPECT_TRUE(write.ReadBackDiffers().empty());
        EXPECT_TRUE(write.ReadBackSilent().empty());
        if (loadMs == 0) {
            EXPECT_EQ(run.requests, 16) << "one request a job and one a program read back";
        }
    }
}

// An instrument whose parameter changes leave the wave expansion's bits alone: a patch
// whose every parameter arrived is written with the bits the instrument kept, and said
// so; a parameter that did not arrive still stops it.
TEST(WriteSequence, BitsNoParameterHoldsMayStayAsTheSynthesizerKeptThem) {
    SimulatedRun run(Dw6000Settings{.expansionBits = true, .expansionKeepsBank = true});
    const PatchBytes kept = run.held.bytes;
    std::vector<WriteJob> jobs;
    for (int program = 0; program < 2; ++program)
        jobs.push_back({program, PatchOf(program), OtherBits::Wanted}); // bank bits 0
    WriteSequence write(jobs, run.held, true);
    run.Run(write);
    EXPECT_EQ(write.Result(), WriteSequence::Outcome::Written);
    EXPECT_TRUE(write.OtherBitsKept());
    EXPECT_TRUE(write.ReadBackDiffers().empty());
    for (int program = 0; program < 2; ++program) {
        const Dw6000Patch& stored = run.synth.Program(program);
        EXPECT_EQ(stored[1] & 0x60, kept[1] & 0x60);
        EXPECT_EQ(stored[5], PatchOf(program)[5]);
    }

    SimulatedRun plain(Dw6000Settings{.expansionBits = true});
    WriteSequence whole(jobs, plain.held, true);
    plain.Run(whole);
    EXPECT_EQ(whole.Result(), WriteSequence::Outcome::Written);
    EXPECT_FALSE(whole.OtherBitsKept());
    EXPECT_EQ(plain.synth.Program(1)[1], PatchOf(1)[1]);
}

// A synthesizer on channel 5: the program changes go on it; SysEx goes with 30, or with 34
// to one that takes SysEx on its own channel only. Answers are taken whatever their format
// byte: a dump tells no channel.
TEST(LibrarySequences, OnChannel5ProgramChangesGoOnItAndSysexInItsForm) {
    for (const SysexForm form : {SysexForm::Plain, SysexForm::OnChannel}) {
        SCOPED_TRACE(form == SysexForm::Plain ? "30" : "3n");
        const uint8_t format = form == SysexForm::Plain ? 0x30 : 0x34;
        const auto sent = [&](Bytes message) {
            message[2] = format;
            return message;
        };
        const auto answered = [](Bytes message, uint8_t byte) {
            message[2] = byte;
            return message;
        };
        const SynthAddress address{4, form};
        BackupSequence backup(address, kSoundBefore);
        EXPECT_EQ(backup.Start().send, (std::vector<Bytes>{{0xC4, 0x00}, sent(kRequest)}));
        EXPECT_EQ(backup.Answer(DumpBlock(0)).send,
                  (std::vector<Bytes>{{0xC4, 0x01}, sent(kRequest)}));
        EXPECT_EQ(backup.Answer(DumpBlock(1, 0x3B)).send,
                  (std::vector<Bytes>{{0xC4, 0x02}, sent(kRequest)}));
        EXPECT_EQ(backup.Done(), 2);

        const HeldPatch held = Expanded();
        WriteSequence write(Jobs({22}), held, true, address);
        EXPECT_EQ(write.Start().send,
                  (std::vector<Bytes>{sent(Change(1, 0x6A)), sent(Change(5, 23)), sent(kRequest)}));
        PatchBytes arrived = PatchOf(22);
        arrived[1] = 0x6A;
        EXPECT_EQ(write.Answer(answered(DumpOf(arrived), 0x37)).send,
                  std::vector<Bytes>{sent(WriteOf(22))});
        EXPECT_EQ(write.Answer(answered(kCompleted, 0x31)).send,
                  (std::vector<Bytes>{{0xC4, 22}, sent(kRequest)}));
        EXPECT_EQ(write.Written(), std::vector<int>{22});
    }
}

} // namespace
