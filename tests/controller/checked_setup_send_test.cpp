#include "controller/bcl_message.h"
#include "controller/checked_setup_send.h"
#include "controller/setup_file_generator.h"
#include "controller/setup_file_split.h"
#include "sim/bcr2000_sim.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using Step = CheckedSendStep;

Bytes Answer(int index, uint8_t error) {
    return {0xF0,  0x00, 0x20, 0x32, 0x00, 0x15, 0x21, uint8_t(index >> 7), uint8_t(index & 0x7F),
            error, 0xF7};
}

const std::vector<Bytes> kThreeLines = {BclMessage(0, "$rev R1"), BclMessage(1, "$encoder 33"),
                                        BclMessage(2, "  .mode 1dot")};

// What a send did under a script of events: 'a' the awaited answer, 'r' a refusal of the
// awaited line, 't' the timeout, 'l' a late answer to the third line. The messages sent,
// the last step, and how long each line sent was to be waited for.
struct Outcome {
    std::vector<std::size_t> sent;
    Step last;
    std::vector<int> waits;
};

Outcome RunScript(CheckedSetupSend& send, const char* script) {
    Outcome outcome;
    std::size_t awaited = 0;
    const auto take = [&](const Step& step) {
        outcome.sent.insert(outcome.sent.end(), step.send.begin(), step.send.end());
        if (!step.send.empty())
            awaited = step.send.back();
        if (!step.send.empty() && step.state == Step::Waiting)
            outcome.waits.push_back(send.AnswerWaitMs());
        return step;
    };
    outcome.last = take(send.Start());
    for (const char* event = script; *event != '\0'; ++event) {
        EXPECT_EQ(outcome.last.state, Step::Waiting) << "at event " << event - script;
        switch (*event) {
        case 'a':
            outcome.last = take(send.Received(Answer(int(awaited), 0)));
            break;
        case 'r':
            outcome.last = take(send.Received(Answer(int(awaited), 11)));
            break;
        case 'l':
            outcome.last = take(send.Received(Answer(2, 0)));
            break;
        default:
            outcome.last = take(send.TimedOut());
        }
    }
    return outcome;
}

// A script, and how the send it drives is to end.
struct ScriptCase {
    const char* what;
    const char* script;
    std::vector<std::size_t> sent;
    Step::State state;
    std::string text;
};

// The case run on a send of file, checked; what the send did.
Outcome ExpectScript(const std::vector<Bytes>& file, const ScriptCase& c) {
    CheckedSetupSend send(file);
    const Outcome outcome = RunScript(send, c.script);
    EXPECT_EQ(outcome.sent, c.sent) << c.what;
    EXPECT_EQ(outcome.last.state, c.state) << c.what;
    EXPECT_EQ(outcome.last.text, c.text) << c.what;
    // Nothing after the end sends anything more.
    EXPECT_EQ(send.TimedOut(), (Step{{}, c.state, {}})) << c.what;
    return outcome;
}

TEST(CheckedSetupSend, EachLineWaitsForTheAnswerToTheOneBeforeAndTheEndSaysHowMany) {
    CheckedSetupSend send(kThreeLines);
    EXPECT_EQ(send.Start(), (Step{{0}, Step::Waiting, {}}));
    EXPECT_EQ(send.Received(Answer(0, 0)), (Step{{1}, Step::Waiting, {}}));
    EXPECT_EQ(send.Received(Answer(1, 0)), (Step{{2}, Step::Waiting, {}}));
    EXPECT_EQ(send.Received(Answer(2, 0)),
              (Step{{}, Step::Done, "The BCR2000 was programmed with 3 lines."}));
}

TEST(CheckedSetupSend, StopsAtARefusalNamingTheLineItsTextAndTheMeaning) {
    struct Case {
        const char* what;
        uint8_t error;
        std::string text;
    };
    const Case cases[] = {
        {"value out of range", 11,
         "The BCR2000 refused line 2, \"$encoder 33\": value out of range (error 11). The send "
         "stopped there."},
        {"out of sequence", 22,
         "The BCR2000 refused line 2, \"$encoder 33\": line out of sequence (error 22). The send "
         "stopped there."},
        {"an undocumented code", 99,
         "The BCR2000 refused line 2, \"$encoder 33\": an error the controller does not "
         "document (error 99). The send stopped there."},
    };
    for (const Case& c : cases) {
        CheckedSetupSend send(kThreeLines);
        send.Start();
        send.Received(Answer(0, 0));
        EXPECT_EQ(send.Received(Answer(1, c.error)), (Step{{}, Step::Failed, c.text})) << c.what;
        // Nothing after the stop sends anything more.
        EXPECT_EQ(send.Received(Answer(1, 0)), (Step{{}, Step::Failed, {}})) << c.what;
        EXPECT_EQ(send.TimedOut(), (Step{{}, Step::Failed, {}})) << c.what;
    }
}

// A line left unanswered starts the file again from its first line, since the controller
// takes lines only in sequence; the third unanswered line stops the send. (In the scripts,
// 'l' is the first try's answer to the third line, arriving in the second.)
TEST(CheckedSetupSend, AnUnansweredLineStartsTheFileAgainTwiceBeforeTheSendStops) {
    const std::string kCheck =
        " Check the MIDI connection to and from the BCR2000 and, on JACK, that the server "
        "runs with realtime scheduling: JACK drops the messages of a client that is late.";
    const ScriptCase cases[] = {
        {"one answer lost",
         "ataaa",
         {0, 1, 0, 1, 2},
         Step::Done,
         "The BCR2000 was programmed with 3 lines at the second try: no answer to line 2, "
         "\"$encoder 33\", had come within a second, so the file was sent again from its "
         "first line."},
        {"two lost, at other lines",
         "ataataaa",
         {0, 1, 0, 1, 2, 0, 1, 2},
         Step::Done,
         "The BCR2000 was programmed with 3 lines at the third try: no answer to line 2, "
         "\"$encoder 33\", then to line 3, \"  .mode 1dot\", had come within a second, so "
         "the file was sent again from its first line."},
        {"a late answer of the try before",
         "aatlaaa",
         {0, 1, 2, 0, 1, 2},
         Step::Done,
         "The BCR2000 was programmed with 3 lines at the second try: no answer to line 3, "
         "\"  .mode 1dot\", had come within a second, so the file was sent again from its "
         "first line."},
        {"the same line each time",
         "atatat",
         {0, 1, 0, 1, 0, 1},
         Step::Failed,
         "No answer to line 2, \"$encoder 33\", came within a second in 3 tries, each sent "
         "from the file's first line. The send stopped at line 2." +
             kCheck},
        {"another line each time",
         "tataat",
         {0, 0, 1, 0, 1, 2},
         Step::Failed,
         "No answer to line 1, \"$rev R1\", then to line 2, \"$encoder 33\", then to line 3, "
         "\"  .mode 1dot\", came within a second in 3 tries, each sent from the file's first "
         "line. The send stopped at line 3." +
             kCheck},
        {"a refusal at the second try",
         "atar",
         {0, 1, 0, 1},
         Step::Failed,
         "The BCR2000 refused line 2, \"$encoder 33\": value out of range (error 11). The "
         "send stopped there."},
    };
    for (const ScriptCase& c : cases)
        ExpectScript(kThreeLines, c);
}

// Whether the controller answers the $end line is not settled: the send ends as done
// after one pass either way. Its answer is waited for a short while only; one that comes
// ends the send at once, and an error in it still stops the send there.
TEST(CheckedSetupSend, TheEndLinesAnswerIsWaitedForBrieflyAndNotCountedOn) {
    const std::vector<Bytes> file = {BclMessage(0, "$rev R1"), BclMessage(1, "$encoder 33"),
                                     BclMessage(2, "$end")};
    const std::string done = "The BCR2000 was programmed with 3 lines.";
    const ScriptCase cases[] = {
        {"$end answered", "aaa", {0, 1, 2}, Step::Done, done},
        {"$end not answered", "aat", {0, 1, 2}, Step::Done, done},
        {"$end refused",
         "aar",
         {0, 1, 2},
         Step::Failed,
         "The BCR2000 refused line 3, \"$end\": value out of range (error 11). The send stopped "
         "there."},
        {"a line before it refused",
         "ar",
         {0, 1},
         Step::Failed,
         "The BCR2000 refused line 2, \"$encoder 33\": value out of range (error 11). The send "
         "stopped there."},
        {"a line before it unanswered, then $end too",
         "ataat",
         {0, 1, 0, 1, 2},
         Step::Done,
         "The BCR2000 was programmed with 3 lines at the second try: no answer to line 2, "
         "\"$encoder 33\", had come within a second, so the file was sent again from its "
         "first line."},
    };
    for (const ScriptCase& c : cases) {
        const Outcome outcome = ExpectScript(file, c);
        ASSERT_EQ(outcome.waits.size(), outcome.sent.size()) << c.what;
        for (std::size_t k = 0; k < outcome.sent.size(); ++k)
            EXPECT_EQ(outcome.waits[k],
                      outcome.sent[k] == 2 ? kBclEndAnswerWaitMs : kBclAnswerTimeoutMs)
                << c.what << ", line " << outcome.sent[k] + 1;
    }
    // Which lines are the $end line: the word alone, after spaces, before a comment.
    for (const auto& [text, wait] :
         std::vector<std::pair<std::string, int>>{{"$end", kBclEndAnswerWaitMs},
                                                  {"  $end ; last", kBclEndAnswerWaitMs},
                                                  {"$end  ", kBclEndAnswerWaitMs},
                                                  {"$endless", kBclAnswerTimeoutMs},
                                                  {"; $end", kBclAnswerTimeoutMs},
                                                  {"$encoder 1", kBclAnswerTimeoutMs}}) {
        CheckedSetupSend send({BclMessage(0, text)});
        send.Start();
        EXPECT_EQ(send.AnswerWaitMs(), wait) << text;
    }
}

TEST(CheckedSetupSend, AnythingButTheAwaitedAnswerLeavesItWaiting) {
    CheckedSetupSend send(kThreeLines);
    send.Start();
    send.Received(Answer(0, 0));
    const Bytes others[] = {
        Answer(0, 0),                   // a late answer to the line before
        Answer(2, 0),                   // one for a line not sent yet
        Answer(1 + 128, 0),             // the right low 7 bits of another index
        {0xB0, 37, 5},                  // a turn meanwhile
        {0xF0, 0x00, 0x20, 0x32, 0xF7}, // a cut answer
        {0xF0, 0x42, 0x30, 0x04, 0xF7}, // someone else's SysEx
    };
    for (const Bytes& other : others)
        EXPECT_EQ(send.Received(other), (Step{{}, Step::Waiting, {}}));
    EXPECT_EQ(send.Received(Answer(1, 0)), (Step{{2}, Step::Waiting, {}}));
}

TEST(CheckedSetupSend, MessagesThatAreNoBclLineGoOutWithTheNextLineUnanswered) {
    const Bytes other = {0xF0, 0x7E, 0x00, 0x06, 0x01, 0xF7};
    CheckedSetupSend send({other, kThreeLines[0], other, other});
    EXPECT_EQ(send.Start(), (Step{{0, 1}, Step::Waiting, {}}));
    EXPECT_EQ(send.Received(Answer(0, 0)),
              (Step{{2, 3}, Step::Done, "The BCR2000 was programmed with 1 line."}));
    EXPECT_EQ(CheckedSetupSend({}).Start(),
              (Step{{}, Step::Done, "The BCR2000 was programmed with 0 lines."}));
}

// The shipped file against the simulated controller, fresh from the factory: taken
// whole, or stopped at the line it is told to refuse.
TEST(CheckedSetupSend, TheShippedFileOnTheSimulatedControllerEndsOrStopsAtTheRefusal) {
    const Bytes file = SetupFileBytes();
    std::vector<Bytes> messages;
    for (const SetupMessage& m : SplitSetupFile(file))
        messages.emplace_back(file.begin() + long(m.position),
                              file.begin() + long(m.position + m.length));
    // An unanswered line times out; only the $end line may go unanswered.
    const auto run = [&](Bcr2000Sim& bcr) {
        CheckedSetupSend send(messages);
        Step step = send.Start();
        for (int rounds = 0; step.state == Step::Waiting && rounds < int(messages.size());
             ++rounds) {
            EXPECT_EQ(step.send.size(), 1u);
            const Bytes& line = messages[step.send.at(0)];
            const MidiMessages answers = bcr.Receive(line.data(), line.size());
            EXPECT_LE(answers.size(), 1u);
            step = answers.empty() ? send.TimedOut() : send.Received(answers.at(0));
        }
        return step;
    };
    const Step done = {{},
                       Step::Done,
                       "The BCR2000 was programmed with " + std::to_string(messages.size()) +
                           " lines."};
    Bcr2000Sim fresh;
    EXPECT_EQ(run(fresh), done);
    // Neither reading of the firmware the reference leaves open makes a difference.
    Bcr2000Sim strict;
    strict.RefuseOffAsValue2();
    strict.LeaveEndUnanswered();
    EXPECT_EQ(run(strict), done);
    Bcr2000Sim refusing;
    refusing.RefuseLine(4, BclError::ValueOutOfRange);
    EXPECT_EQ(run(refusing), (Step{{},
                                   Step::Failed,
                                   "The BCR2000 refused line 5, \"  .request off\": value out "
                                   "of range (error 11). The send stopped there."}));
}

} // namespace
