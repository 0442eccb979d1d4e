// When a row's value goes to its control again: once the control has been still for
// longer than a controller's dead time, after a value of the editor's crossed a turn on
// the wire or was sent while the control had just been turned.
#include "controller/feedback_crossings.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

constexpr int64_t kRt = FeedbackCrossings::kRoundTripMs;
constexpr int64_t kStill = FeedbackCrossings::kStillMs;

struct Event {
    char kind; // t: the editor told the row a value; c: a turn of the control came;
               // d: the editor's older value came back; ?: the rows due by then
    int row;
    int64_t atMs;
    std::vector<int> due = {}; // for '?'
};

TEST(FeedbackCrossings, ARowGoesAgainOnceStillWhenTheControllerMayShowAnotherValue) {
    struct Case {
        const char* what;
        std::vector<Event> events;
    };
    const Case cases[] = {
        {"turns alone are never echoed",
         {{'c', 6, 0}, {'c', 6, 10}, {'?', 0, 10 + kStill}, {'c', 6, 5000}, {'?', 0, 9000}}},
        {"a value told long before reached the controller before the turn",
         {{'t', 6, 0}, {'c', 6, 5000}, {'?', 0, 9000}}},
        {"a value told long after the turn reached a still control",
         {{'c', 6, 0}, {'t', 6, kStill}, {'?', 0, 9000}}},
        {"an undo crossing a turn: the turn's value goes once the control is still",
         {{'c', 6, 0},
          {'t', 6, 1000},
          {'c', 6, 1010},
          {'?', 0, 1010 + kStill - 1},
          {'?', 0, 1010 + kStill, {6}},
          {'?', 0, 9000}}},
        {"just within a round trip", {{'t', 6, 0}, {'c', 6, kRt}, {'?', 0, kRt + kStill, {6}}}},
        {"just past it", {{'t', 6, 0}, {'c', 6, kRt + 1}, {'?', 0, 9000}}},
        {"a patch arriving in the dead time after a turn goes again, once the gesture ends",
         {{'c', 6, 0},
          {'t', 6, 40},
          {'c', 6, 100},
          {'c', 6, 200},
          {'?', 0, 100 + kStill},
          {'?', 0, 200 + kStill, {6}},
          {'?', 0, 9000}}},
        {"an older value of the editor's come back is taken as a turn",
         {{'t', 6, 0}, {'t', 6, 10}, {'d', 6, 20}, {'?', 0, 20 + kStill, {6}}}},
        {"each row for itself",
         {{'c', 7, 0},
          {'t', 6, 10},
          {'c', 6, 20},
          {'t', 7, 30},
          {'?', 0, kStill, {7}},
          {'?', 0, 20 + kStill, {6}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FeedbackCrossings crossings;
        for (const Event& event : c.events) {
            if (event.kind == 't')
                crossings.Told(event.row, event.atMs);
            else if (event.kind == 'c')
                crossings.TurnArrived(event.row, event.atMs);
            else if (event.kind == 'd')
                crossings.Doubted(event.row, event.atMs);
            else
                EXPECT_EQ(crossings.Due(event.atMs), event.due) << "at " << event.atMs;
        }
        EXPECT_EQ(crossings.NextDueMs(), std::nullopt) << "nothing left waiting";
    }
}

// The timer is armed for the first row due; a row sent again counts as told, so its own
// message crossing nothing starts no other round.
TEST(FeedbackCrossings, TheNextDueIsTheFirstStillRow) {
    FeedbackCrossings crossings;
    crossings.TurnArrived(6, 0);
    crossings.Told(6, 10);
    crossings.TurnArrived(7, 5);
    crossings.Told(7, 20);
    EXPECT_EQ(crossings.NextDueMs(), kStill);
    EXPECT_EQ(crossings.Due(kStill), std::vector<int>{6});
    EXPECT_EQ(crossings.NextDueMs(), 5 + kStill);
    EXPECT_EQ(crossings.Due(5 + kStill), std::vector<int>{7});
    EXPECT_EQ(crossings.NextDueMs(), std::nullopt);
}

} // namespace
