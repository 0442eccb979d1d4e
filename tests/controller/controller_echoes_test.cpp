// The editor's own messages coming back on the controller's input (a controller in mode
// S-3, a thru, a routing mistake): which arrivals are its own and not to be answered,
// and when the port shows a loop.
#include "controller/controller_echoes.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using Message = ControllerEchoes::Message;
constexpr int64_t kBack = ControllerEchoes::kReturnMs;

const Message kCutoff40 = {0xB0, 37, 40};
const Message kCutoff41 = {0xB0, 37, 41};
const Message kCutoff12 = {0xB0, 37, 12};
const Message kResonance9 = {0xB0, 38, 9};
const Message kCompareOn = {0xB0, 104, 127};
const Message kCompareOff = {0xB0, 104, 0};

struct Event {
    char kind; // s: the editor sent it; r: it arrived from the controller
    Message message;
    int64_t atMs;
    bool returned = false;          // for r: taken as the editor's own
    bool looped = false;            // after the event
    std::optional<bool> holds = {}; // for r: whether the editor holds the value, if told
};

// Three messages sent and each come back: the loop shows.
const std::vector<Event> kLoopShown = {
    {'s', kCutoff40, 0},       {'s', kResonance9, 1},       {'s', kCompareOn, 2},
    {'r', kCutoff40, 5, true}, {'r', kResonance9, 6, true}, {'r', kCompareOn, 7, true, true},
};

TEST(ControllerEchoes, TheEditorsOwnMessagesComingBackAreNotAnswered) {
    struct Case {
        const char* what;
        std::vector<Event> events;
        bool afterLoopShown = false; // played after kLoopShown
    };
    const Case cases[] = {
        {"a loop returns each message in order; three in a row show the loop", kLoopShown},
        {"a turn crossing an echo is answered, the echo not",
         {{'s', kCutoff40, 0}, {'r', kCutoff12, 3}, {'r', kCutoff40, 5, true}}},
        {"a real turn equal to a value just sent is taken for its return, changing nothing; "
         "the next turn is answered",
         {{'s', kCutoff40, 0}, {'r', kCutoff40, 10, true}, {'r', kCutoff41, 20}}},
        {"in a loop a real turn equal to the echo's value: one of the two is answered",
         {{'s', kCutoff40, 0}, {'r', kCutoff40, 2, true}, {'r', kCutoff40, 4}}},
        {"a message sent twice comes back twice, and no more",
         {{'s', kCutoff40, 0},
          {'s', kCutoff40, 1},
          {'r', kCutoff40, 5, true},
          {'r', kCutoff40, 6, true},
          {'r', kCutoff40, 7}}},
        {"past a round trip it is the controller's own",
         {{'s', kCutoff40, 0}, {'r', kCutoff40, kBack + 1}}},
        {"those sent before one that came back are not coming",
         {{'s', kCutoff40, 0},
          {'s', kResonance9, 1},
          {'r', kResonance9, 5, true},
          {'r', kCutoff40, 6}}},
        {"without a loop shown, an older value back while a newer is on its way is stale, "
         "through a loop slower than the sending or a turn crossing the newer; the newer is "
         "returning too",
         {{'s', kCutoff40, 0},
          {'s', kCutoff41, 1},
          {'r', kCutoff40, 5, true, false, false},
          {'r', kCutoff41, 6, true, false, true}}},
        {"a button's press equal to an older light sent while a newer is on its way is the "
         "controller's own",
         {{'s', kCompareOff, 0}, {'s', kCompareOn, 1}, {'r', kCompareOff, 5}}},
        {"the last value sent, come back when the editor holds another, may be a turn: the "
         "controller's own",
         {{'s', kCutoff40, 0}, {'r', kCutoff40, 5, false, false, false}}},
        {"the caller's word on the value the editor holds decides",
         {{'s', kCutoff40, 0},
          {'r', kCutoff40, 5, true, false, true},
          {'s', kCutoff41, 6},
          {'r', kCutoff41, 7, false, false, false}}},
        {"in a loop shown, an older value comes back before the newer",
         {{'s', kCutoff40, 10, false, true},
          {'s', kCutoff41, 11, false, true},
          {'r', kCutoff40, 15, true, true},
          {'r', kCutoff41, 16, true, true}},
         true},
        {"the loop is gone once three in a row do not come back",
         {{'s', kCutoff40, 1000, false, true},
          {'s', kCutoff41, 1001, false, true},
          {'r', kResonance9, 1001 + kBack + 1, false, true},
          {'s', kCutoff12, 2000, false, true},
          {'r', kResonance9, 2000 + kBack + 1, false, false}},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ControllerEchoes echoes;
        std::vector<Event> events = c.afterLoopShown ? kLoopShown : std::vector<Event>{};
        events.insert(events.end(), c.events.begin(), c.events.end());
        for (const Event& event : events) {
            if (event.kind == 's')
                echoes.Sent(event.message, event.atMs);
            else
                EXPECT_EQ(echoes.Returned(event.message, event.atMs, event.holds), event.returned)
                    << "at " << event.atMs;
            EXPECT_EQ(echoes.Looped(), event.looped) << "at " << event.atMs;
        }
    }
}

// A flood sent faster than it could come back keeps only the newest messages waiting.
TEST(ControllerEchoes, OnlyTheNewestMessagesWaitForTheirReturn) {
    ControllerEchoes echoes;
    echoes.Sent(kCutoff12, 0);
    for (std::size_t k = 0; k < ControllerEchoes::kMostWaiting; ++k)
        echoes.Sent(kCutoff40, 1);
    EXPECT_FALSE(echoes.Returned(kCutoff12, 2));
    EXPECT_TRUE(echoes.Returned(kCutoff40, 2));
}

} // namespace
