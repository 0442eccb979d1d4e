#pragma once
// Links just made that may not carry messages yet (PipeWire makes a connection ready a
// little after it was asked for, and drops what goes through it before), watched on a
// thread of their own until each is ready or its time is up. Meanwhile the owner's
// outputs hold what they are given, so no message is lost and the caller, who made the
// link, never waits for it. A link the system has ready at once is never watched.
//
// Threads: Await, Drop and Stop on the owner's thread. `linked` runs on the watching
// thread, under the lock Drop takes, so a link dropped is never looked at again; `hold`
// runs on either thread, under that lock, and must only set what the outputs read.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class LinkReadyWait {
public:
    // A link still not ready after this is taken as it is, being made.
    static constexpr std::chrono::milliseconds kGiveUp{500};
    // How often the links waited for are looked at.
    static constexpr std::chrono::milliseconds kLook{1};

    // Whether the link carries messages yet.
    using Linked = std::function<bool(const void* link)>;
    // The outputs hold their messages (true) or send them (false).
    using Hold = std::function<void(bool on)>;

    LinkReadyWait(Linked linked, Hold hold);
    ~LinkReadyWait();
    LinkReadyWait(const LinkReadyWait&) = delete;
    LinkReadyWait& operator=(const LinkReadyWait&) = delete;

    // Watches a link just made that is not ready; the outputs hold until it is.
    void Await(const void* link);
    // The link is closed: it is looked at no more.
    void Drop(const void* link);
    // Every link dropped and the thread ended, before the links' system goes.
    void Stop();

private:
    struct Waiting {
        const void* link;
        std::chrono::steady_clock::time_point giveUp;
    };

    void Run();
    // Under the lock: the hold follows whether any link is waited for.
    void Update(bool wasHolding);

    Linked linked_;
    Hold hold_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<Waiting> waiting_;
    bool stopping_ = false;
    std::thread thread_;
};
