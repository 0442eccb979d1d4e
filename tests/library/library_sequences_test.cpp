// The backup and write conversations, fed answers and timeouts as the synthesizer and
// the timer would give them.
#include "library/library_sequences.h"

#include <gtest/gtest.h>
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
    BackupSequence backup;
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
        BackupSequence backup;
        backup.Start();
        const SequenceStep step = Feed(backup, c.events);
        EXPECT_EQ(backup.Done(), c.done);
        EXPECT_EQ(backup.Missing(), c.missing);
        EXPECT_EQ(step.send, c.lastSend);
        EXPECT_EQ(step.timer, c.lastTimer);
    }
}

TEST(BackupSequence, ALateAnswerIsNeverTakenForTheNextProgram) {
    BackupSequence backup;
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

TEST(BackupSequence, OnlyAWholeChannelOneDumpAnswers) {
    BackupSequence backup;
    backup.Start();
    const Bytes whole = DumpBlock(1);
    Bytes cut(whole.begin(), whole.begin() + 20);
    cut.push_back(0xF7);
    for (const Bytes& block : {DumpBlock(1, 0x31), cut, kCompleted})
        EXPECT_EQ(backup.Answer(block).timer, Timer::Keep);
    EXPECT_EQ(backup.Done(), 0);
}

TEST(BackupSequence, EveryProgramSilentEndsWithAllMissing) {
    BackupSequence backup;
    backup.Start();
    Feed(backup, std::string(3 * kProgramCount, 't'));
    EXPECT_FALSE(backup.Running());
    EXPECT_EQ(backup.Missing().size(), static_cast<std::size_t>(kProgramCount));
}

std::vector<WriteJob> Jobs(std::initializer_list<int> programs) {
    std::vector<WriteJob> jobs;
    for (const int program : programs) {
        const Bytes block = DumpBlock(static_cast<uint8_t>(program), 0x35);
        Dw6000Dump dump;
        std::copy(block.begin(), block.end(), dump.begin());
        jobs.push_back({program, dump});
    }
    return jobs;
}

std::vector<Bytes> WriteOf(int program) {
    return {DumpBlock(static_cast<uint8_t>(program)),
            {0xF0, 0x42, 0x30, 0x04, 0x11, static_cast<uint8_t>(program), 0xF7}};
}

TEST(WriteSequence, SendsTheDumpOnChannelOneThenTheWriteRequest) {
    WriteSequence write(Jobs({12, 40}));
    SequenceStep step = write.Start();
    EXPECT_EQ(step.send, WriteOf(12));
    EXPECT_EQ(step.timer, Timer::Restart);
    step = write.Answer(kCompleted);
    EXPECT_EQ(step.send, WriteOf(40));
    step = write.Answer(kCompleted);
    EXPECT_TRUE(step.send.empty());
    EXPECT_EQ(step.timer, Timer::Stop);
    EXPECT_EQ(write.Result(), WriteSequence::Outcome::Written);
    EXPECT_EQ(write.Written(), (std::vector<int>{12, 40}));
}

TEST(WriteSequence, RefusalSilenceAndCancelStopIt) {
    using Outcome = WriteSequence::Outcome;
    struct Case {
        const char* events; // w completed, r refused, x no answer, t timeout, c cancel
        Outcome outcome;
        std::vector<int> written;
        int stoppedAt;
    };
    const Case cases[] = {
        {"r", Outcome::Refused, {}, 0},
        {"wr", Outcome::Refused, {0}, 1},
        {"wrw", Outcome::Refused, {0}, 1},          // nothing after the refusal
        {"t", Outcome::Running, {}, 0},             // sent once more
        {"tw", Outcome::Running, {0}, 0},           // the other answer may still come
        {"tww", Outcome::Running, {0}, 1},          //
        {"twt", Outcome::Running, {0}, 1},          // the other never came
        {"twr", Outcome::Refused, {0}, 0},          // the other was a refusal
        {"twww", Outcome::Running, {0, 1}, 2},      // a late answer is not the next job's
        {"twwww", Outcome::Written, {0, 1, 2}, -1}, //
        {"tt", Outcome::NoAnswer, {}, 0},           //
        {"wtwttt", Outcome::NoAnswer, {0, 1}, 2},   // one retry per program
        {"x", Outcome::Running, {}, 0},             //
        {"wc", Outcome::Cancelled, {0}, 1},         //
        {"www", Outcome::Written, {0, 1, 2}, -1},   //
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.events);
        WriteSequence write(Jobs({0, 1, 2}));
        write.Start();
        for (const char event : std::string(c.events)) {
            if (event == 'w')
                write.Answer(kCompleted);
            else if (event == 'r')
                write.Answer(kRefused);
            else if (event == 'x')
                write.Answer(DumpBlock(0));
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

TEST(WriteSequence, ARetryResendsTheSameJob) {
    WriteSequence write(Jobs({23}));
    write.Start();
    EXPECT_EQ(write.Timeout().send, WriteOf(23));
}

} // namespace
