// Links being made ready, watched on a thread of their own while the outputs hold: the
// caller never waits, and the hold ends when every link is ready, dropped or given up.
#include "platform/midi_services/link_ready_wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Links made ready when the test says, and the hold as the outputs see it.
struct Links {
    // Guards the two sets, which the link check reads and writes on the watching thread while the
    // test thread changes them.
    std::mutex mutex;
    std::set<const void*> ready;
    std::set<const void*> lookedAt;
    std::atomic<bool> held = false;
    std::atomic<int> holds = 0;

    // The first callback answers whether a link is ready and records that it was asked; the second
    // turns the hold on or off, and holds counts only the times it was turned on.
    LinkReadyWait wait{[this](const void* link) {
                           const std::lock_guard lock(mutex);
                           lookedAt.insert(link);
                           return ready.count(link) > 0;
                       },
                       [this](bool on) {
                           held = on;
                           holds += on ? 1 : 0;
                       }};

    void Ready(const void* link) {
        const std::lock_guard lock(mutex);
        ready.insert(link);
    }
    void ForgetLooks() {
        const std::lock_guard lock(mutex);
        lookedAt.clear();
    }
    bool LookedAt(const void* link) {
        const std::lock_guard lock(mutex);
        return lookedAt.count(link) > 0;
    }
    // How long the hold lasted from start, waiting within `limit` for its end.
    milliseconds HeldFor(milliseconds limit, Clock::time_point start = Clock::now()) {
        // Polls every millisecond while the hold lasts and the limit is not reached, so a hold
        // that never ends yields a result of at least the limit.
        while (held && Clock::now() - start < limit)
            std::this_thread::sleep_for(milliseconds(1));
        return std::chrono::duration_cast<milliseconds>(Clock::now() - start);
    }
};

// Only the addresses of these two serve as links; their values play no part.
const int kA = 1;
const int kB = 2;

TEST(LinkReadyWait, TheCallerGoesOnAndTheHoldEndsWhenEveryLinkIsReady) {
    Links links;
    const auto start = Clock::now();
    links.wait.Await(&kA);
    links.wait.Await(&kB);
    // Both Await calls must return within 20 ms, and the hold must already be on.
    EXPECT_LT(Clock::now() - start, milliseconds(20)) << "the caller waited";
    EXPECT_TRUE(links.held);

    links.Ready(&kA);
    std::this_thread::sleep_for(milliseconds(30));
    EXPECT_TRUE(links.held) << "one link still being made";
    links.Ready(&kB);
    // The hold must end well under 200 ms after the last link is ready, and holds staying at 1
    // shows that both links shared one hold.
    EXPECT_LT(links.HeldFor(milliseconds(1000)), milliseconds(200));
    EXPECT_FALSE(links.held);
    EXPECT_EQ(links.holds, 1);
}

TEST(LinkReadyWait, ALinkNeverReadyIsGivenUpAndOneDroppedIsNoLongerLookedAt) {
    struct Case {
        const char* name;
        bool drop;
        milliseconds least;
        milliseconds most;
    };
    // Times are measured from 10 ms after Await, so a never-ready link must hold for at least the
    // give-up time less 15 ms; a dropped link must end the hold within 5 ms.
    const Case cases[] = {
        {"never ready", false, LinkReadyWait::kGiveUp - milliseconds(15), milliseconds(1500)},
        {"dropped", true, milliseconds(0), milliseconds(5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Links links;
        links.wait.Await(&kA);
        std::this_thread::sleep_for(milliseconds(10));
        ASSERT_TRUE(links.LookedAt(&kA));
        const Clock::time_point from = Clock::now();
        if (c.drop) {
            links.wait.Drop(&kA);
            // The record of looks is cleared after Drop, so any look at the dropped link from then
            // on shows up as new.
            links.ForgetLooks();
        }
        const milliseconds held = links.HeldFor(milliseconds(3000), from);
        EXPECT_GE(held, c.least);
        EXPECT_LE(held, c.most);
        EXPECT_FALSE(links.held);
        if (c.drop) {
            // Ten more milliseconds give the watching thread time to look at the link, which it
            // must not do once the link is dropped.
            std::this_thread::sleep_for(milliseconds(10));
            EXPECT_FALSE(links.LookedAt(&kA));
        }
    }
}

TEST(LinkReadyWait, StopEndsTheHoldAndALaterLinkIsWatchedAgain) {
    Links links;
    links.wait.Await(&kA);
    // The hold must be off as soon as Stop returns, without waiting.
    links.wait.Stop();
    EXPECT_FALSE(links.held);
    links.wait.Await(&kB);
    EXPECT_TRUE(links.held);
    links.Ready(&kB);
    EXPECT_LT(links.HeldFor(milliseconds(1000)), milliseconds(200));
    // Two holds: one for the first link, ended by Stop, and a new one for the link awaited after
    // it.
    EXPECT_EQ(links.holds, 2);
}

} // namespace
