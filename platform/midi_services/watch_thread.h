#pragma once
// A thread that sleeps until one of the descriptors it watches has something to read,
// then runs the owner's reader: news from the system reaches a back end this way with
// nothing polled. The destructor wakes it through a pipe of its own and joins it.
//
// Threads: the reader runs on the watching thread; Start and the destructor on the
// owner's.
#include "platform/posix/descriptor_pair.h"

#include <functional>
#include <thread>
#include <vector>

class WatchThread {
public:
    WatchThread() = default;
    ~WatchThread();
    WatchThread(const WatchThread&) = delete;
    WatchThread& operator=(const WatchThread&) = delete;

    // Watches the descriptors (each for reading); false when no thread could be made.
    bool Start(const std::vector<int>& descriptors, std::function<void()> reader);
    // Wakes the thread and waits for its end; the reader runs no more.
    void Stop();

private:
    void Run(std::vector<int> descriptors);

    std::function<void()> reader_;
    DescriptorPair wake_;
    std::thread thread_;
};
