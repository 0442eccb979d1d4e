// When the MIDI client is taken as deaf: requests unanswered while nothing at all is
// heard, for long enough, and once per such spell.
#include "synth/deaf_client_watch.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One tick every 500 ms per letter, and what came before it: "r" a request sent, "h"
// something heard on an input, "c" a port of the synthesizer's closed at the tick, "."
// nothing. Tells per tick "D" when the client is taken as deaf there, else "-".
std::string Told(const std::string& ticks) {
    DeafClientWatch watch;
    DeafClientWatch::Counts counts;
    std::string told;
    int64_t nowMs = 0;
    for (const char tick : ticks) {
        counts.requests += tick == 'r';
        counts.heard += tick == 'h';
        told += watch.Deaf(counts, tick != 'c', nowMs) ? 'D' : '-';
        nowMs += 500;
    }
    return told;
}

TEST(DeafClientWatch, TwoRequestsUnheardForThreeSecondsOncePerSpell) {
    struct Case {
        const char* what;
        std::string ticks;
        std::string told;
    };
    const Case cases[] = {
        {"the panel polled, nothing heard", "r.r.r.r.r", "------D--"},
        {"one request alone", "r........", "---------"},
        {"answered", "r.h.r.h.r.h", "-----------"},
        {"heard just before the time", "r.r..h.r.r..", "------------"},
        {"a port closed meanwhile", "r.r..c.r.r..", "------------"},
        {"still deaf after the client was made again", "r.r....rrrrrrrrr", "------D---------"},
        {"heard again, then deaf again", "r.r....hr.r....", "------D-------D"},
        {"nothing asked, nothing heard", "..........", "----------"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Told(c.ticks), c.told) << c.what;
}

} // namespace
