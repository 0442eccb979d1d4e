// When a turn goes back to the controller: only when a value of the editor's for that
// control may have crossed it on the wire, that is within a round trip.
#include "controller/feedback_crossings.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

constexpr int64_t kRt = FeedbackCrossings::kRoundTripMs;

struct Event {
    char kind; // t: the editor told the row a value; c: a turn of the control came
    int row;
    int64_t atMs;
    bool echoed = false; // for a turn: whether it must be echoed
};

TEST(FeedbackCrossings, ATurnIsEchoedOnlyWhenTheEditorsValueMayHaveCrossedIt) {
    struct Case {
        const char* what;
        std::vector<Event> events;
    };
    const Case cases[] = {
        {"turns alone are never echoed", {{'c', 6, 0}, {'c', 6, 10}, {'c', 6, 5000}}},
        {"a value told long before reached the controller before the turn",
         {{'t', 6, 0}, {'c', 6, 5000}}},
        {"an undo crossing a turn: the turn is echoed",
         {{'c', 6, 0}, {'t', 6, 1000}, {'c', 6, 1010, true}}},
        {"just within a round trip", {{'t', 6, 0}, {'c', 6, kRt, true}}},
        {"just past it", {{'t', 6, 0}, {'c', 6, kRt + 1}}},
        {"a fast gesture after a crossing is echoed until it pauses: an echo may cross too",
         {{'t', 6, 0},
          {'c', 6, 10, true},
          {'c', 6, 30, true},
          {'c', 6, 60, true},
          {'c', 6, 60 + kRt + 1}}},
        {"another row's value crosses nothing", {{'t', 7, 0}, {'c', 6, 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FeedbackCrossings crossings;
        for (const Event& event : c.events) {
            if (event.kind == 't')
                crossings.Told(event.row, event.atMs);
            else
                EXPECT_EQ(crossings.TurnArrived(event.row, event.atMs), event.echoed)
                    << "turn at " << event.atMs;
        }
    }
}

} // namespace
