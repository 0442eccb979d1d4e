// When the panel's follower asks for the edit buffer, and which dump answers it: ticks,
// traffic and dumps in every order.
#include "synth/panel_follow.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

// Runs steps and tells what each tick and dump did, one letter each: a tick that asks
// "P" and one that does not "-", a dump that answers the poll "A" and one that does not
// "d". Steps: "T" a tick with the link free ("T3" three of them), "B" a tick with it busy
// (a conversation, a port closed), "L" a tick at which the link refuses the request, "M"
// a message sent (an edit, a load), "R" another request sent, "D" a dump, "off" and "on"
// the check box.
std::string Told(const std::string& steps) {
    PanelFollow follow;
    PanelFollow::Traffic wire;
    std::string told;
    const auto tick = [&](bool free, bool refused) {
        const bool due = follow.PollDue(wire, free);
        told += due ? "P" : "-";
        if (due && !refused) {
            ++wire.messages;
            ++wire.requests;
        }
        if (due)
            follow.Asked(wire);
    };
    std::istringstream words(steps);
    for (std::string word; words >> word;) {
        if (word[0] == 'T') {
            for (int n = word.size() > 1 ? std::stoi(word.substr(1)) : 1; n > 0; --n)
                tick(true, false);
        } else if (word == "B" || word == "L") {
            tick(word == "L", word == "L");
        } else if (word == "M") {
            ++wire.messages;
        } else if (word == "R") {
            ++wire.messages;
            ++wire.requests;
        } else if (word == "D") {
            told += follow.AnswersPoll(wire) ? "A" : "d";
        } else {
            follow.SetOn(word == "on");
        }
    }
    return told;
}

TEST(PanelFollowTest, AsksAtAQuietTickOncePerPeriodAndKnowsItsAnswer) {
    static_assert(PanelFollow::kTicksPerPoll == 4, "the cases count four ticks a period");
    struct Case {
        const char* steps;
        const char* told;
    };
    const Case cases[] = {
        {"T D T3 T D", "PA---PA"},      // a steady pace, each answer the poll's
        {"T T3 T D", "P---PA"},         // an answer lost: asked again, the later answered
        {"T D D", "PAd"},               // each poll answered once
        {"D", "d"},                     // a dump nobody polled for
        {"M T T", "-P"},                // an edit since the last tick: a quiet tick first
        {"T D T3 M T T D", "PA----PA"}, // the same within a period after a poll
        {"M T M T M T T", "---P"},      // turning on and on: no poll until it stops
        {"T R D D", "Pdd"},             // a request after the poll: its answer is a fetch's
        {"R T T D", "-PA"},             // a fetch, then a quiet tick: the poll's answer
        {"T M D", "PA"},                // an edit while the poll is on its way: still its
                                        // answer, the edit kept by the link
        {"B B T D", "--PA"},            // busy: no poll
        {"L T D", "PPA"},               // a request refused: none out, asked again
        {"L D", "Pd"},                  // a request refused is no poll
        {"off T T D on T D", "--dPA"},  // off: never asks
        {"T off D", "Pd"},              // turned off on the way: a fetch's answer
    };
    for (const Case& c : cases)
        EXPECT_EQ(Told(c.steps), c.told) << c.steps;
}

} // namespace
