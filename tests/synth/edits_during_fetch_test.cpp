// Which bytes a dump must leave as sent: requests, parameter changes, program changes,
// expiries and dumps in every order.
#include "synth/edits_during_fetch.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using Bytes = EditsDuringFetch::Bytes;

Bytes Of(std::initializer_list<int> bytes) {
    Bytes set;
    for (int byte : bytes)
        set.set(std::size_t(byte));
    return set;
}

// Runs steps ("R" a request, "S<byte>" a parameter change sent, "P" a program change, "X"
// the answer timeout of the requests waiting, "D" a dump) and gives what each dump left
// as sent.
std::vector<Bytes> KeptBy(const std::string& steps) {
    EditsDuringFetch edits;
    std::vector<Bytes> kept;
    std::istringstream words(steps);
    for (std::string word; words >> word;) {
        if (word == "R")
            edits.RequestSent();
        else if (word == "P")
            edits.ProgramChanged();
        else if (word == "X")
            edits.Expired();
        else if (word == "D")
            kept.push_back(edits.DumpArrived());
        else
            edits.Sent(std::stoi(word.substr(1)));
    }
    return kept;
}

TEST(EditsDuringFetchTest, ADumpKeepsTheBytesSentSinceTheRequestItAnswers) {
    struct Case {
        const char* steps;
        std::vector<Bytes> kept; // by each dump, in order
    };
    const Case cases[] = {
        {"D", {{}}},                              // nobody asked
        {"S5 D", {{}}},                           // nobody asked, sent or not
        {"R D", {{}}},                            // nothing sent
        {"S5 R D", {{}}},                         // the answer holds it
        {"R S5 D", {Of({5})}},                    // the answer predates it
        {"R S5 S1 S5 D", {Of({1, 5})}},           // each byte sent, once
        {"R D S5 D", {{}, {}}},                   // sent after the answer
        {"R S5 R D D", {Of({5}), {}}},            // the second answer holds it
        {"R R S5 D D", {Of({5}), Of({5})}},       // both answers predate it
        {"R S5 R S1 D D", {Of({1, 5}), Of({1})}}, // each answer its own bytes
        {"R S5 D D", {Of({5}), {}}},              // the second dump was not asked for
        {"S0 R S25 D", {Of({25})}},               // first and last bytes
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeptBy(c.steps), c.kept) << c.steps;
}

// A request lost, an answer late, two requests answered once, a program change: what is
// kept is never older than the dump, and a lost request's bytes reach one dump at most.
TEST(EditsDuringFetchTest, LostAndLateAnswersAndProgramChanges) {
    struct Case {
        const char* steps;
        std::vector<Bytes> kept;
    };
    const Case cases[] = {
        // An answer after the timeout is still the expired request's.
        {"R S5 X D", {Of({5})}},
        // A request lost: its bytes are kept by the next dump alone, which may be its
        // answer; the second request's answer, if that dump was not, keeps its own.
        {"R S5 X R S6 D D", {Of({5, 6}), Of({6})}},
        {"R S5 X D R D", {Of({5}), {}}},
        // Two requests and one answer: the second expires and is answered late at most once.
        {"R S5 R S6 D X D D", {Of({5, 6}), Of({6}), {}}},
        {"R S5 R S6 D X R D D", {Of({5, 6}), Of({6}), {}}},
        // A program change during a fetch: what went before it is not kept.
        {"R S5 P R D D", {{}, {}}},
        {"R S5 X P R D", {{}}},
        {"R S5 P S6 D", {Of({6})}},
        // Sent before and after.
        {"S1 R S5 P S6 R S7 D D", {Of({6, 7}), Of({7})}},
        // A timeout with nothing waiting changes nothing.
        {"X R S5 D", {Of({5})}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeptBy(c.steps), c.kept) << c.steps;
}

// Requests never answered are held to a bound: a flood of them keeps memory flat, and a
// byte stays kept by at most that many later dumps, and the one answering the oldest late.
TEST(EditsDuringFetchTest, WaitingRequestsAreBounded) {
    EditsDuringFetch edits;
    for (int k = 0; k < 1000; ++k)
        edits.RequestSent();
    edits.Sent(6);
    std::size_t keeping = 0;
    for (int k = 0; k < 1000; ++k)
        keeping += edits.DumpArrived().test(6) ? 1 : 0;
    EXPECT_EQ(keeping, EditsDuringFetch::kMaxWaiting + 1);
}

} // namespace
