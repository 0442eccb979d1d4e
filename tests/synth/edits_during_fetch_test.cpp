// Which rows a dump must leave as edited: requests, edits and dumps in every order.
#include "synth/edits_during_fetch.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using Rows = EditsDuringFetch::Rows;

Rows Of(std::initializer_list<int> rows) {
    Rows set;
    for (int row : rows)
        set.set(std::size_t(row));
    return set;
}

// Runs steps ("R" a request, "E<row>" an edit, "D" a dump) and gives what each dump
// left as edited.
std::vector<Rows> KeptBy(const std::string& steps) {
    EditsDuringFetch edits;
    std::vector<Rows> kept;
    std::istringstream words(steps);
    for (std::string word; words >> word;) {
        if (word == "R")
            edits.RequestSent();
        else if (word == "D")
            kept.push_back(edits.DumpArrived());
        else
            edits.Edited(std::stoi(word.substr(1)));
    }
    return kept;
}

TEST(EditsDuringFetchTest, ADumpKeepsTheRowsEditedSinceTheRequestItAnswers) {
    struct Case {
        const char* steps;
        std::vector<Rows> kept; // by each dump, in order
    };
    const Case cases[] = {
        {"D", {{}}},                              // nobody asked
        {"E6 D", {{}}},                           // nobody asked, edit or not
        {"R D", {{}}},                            // no edit
        {"E6 R D", {{}}},                         // the answer holds the edit
        {"R E6 D", {Of({6})}},                    // the answer predates the edit
        {"R E6 E1 E6 D", {Of({1, 6})}},           // each edited row, once
        {"R D E6 D", {{}, {}}},                   // edit after the answer
        {"R E6 R D D", {Of({6}), {}}},            // the second answer holds it
        {"R R E6 D D", {Of({6}), Of({6})}},       // both answers predate it
        {"R E6 R E1 D D", {Of({1, 6}), Of({1})}}, // each answer its own edits
        {"R E6 D D", {Of({6}), {}}},              // the second dump was not asked for
        {"E0 R E34 D", {Of({34})}},               // first and last rows
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeptBy(c.steps), c.kept) << c.steps;
}

// Requests that were never answered are forgotten beyond a bound: a flood of them keeps
// memory flat, and an edit stays protected from at most that many later dumps.
TEST(EditsDuringFetchTest, UnansweredRequestsAreBounded) {
    EditsDuringFetch edits;
    for (int k = 0; k < 1000; ++k)
        edits.RequestSent();
    edits.Edited(6);
    std::size_t keeping = 0;
    for (int k = 0; k < 1000; ++k)
        keeping += edits.DumpArrived().test(6) ? 1 : 0;
    EXPECT_EQ(keeping, EditsDuringFetch::kMaxUnanswered);
}

} // namespace
