/*
 * Start opens a wake pipe, then starts a thread that polls that pipe together with the given
 * descriptors and calls the reader whenever one of them is readable. Stop writes a byte to the
 * pipe, which the poll sees at index 0 and which ends the loop, then joins the thread.
 */
#include "platform/midi_services/watch_thread.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

bool WatchThread::Start(const std::vector<int>& descriptors, std::function<void()> reader) {
    if (!wake_.Open(DescriptorPair::Kind::kPipe, DescriptorPair::Blocking::kBlocking))
        return false;
    reader_ = std::move(reader);
    thread_ = std::thread([this, descriptors] { Run(descriptors); });
    return true;
}

WatchThread::~WatchThread() {
    Stop();
}

void WatchThread::Stop() {
    if (!thread_.joinable())
        return;
    // Wake, then join.
    const char stop = 0;
    (void)!write(wake_.WriteEnd(), &stop, 1);
    thread_.join();
    wake_.Close();
}

void WatchThread::Run(std::vector<int> descriptors) {
    // Made before the loop: the news itself allocates nothing.
    std::vector<pollfd> waits{{wake_.ReadEnd(), POLLIN, 0}};
    for (int descriptor : descriptors)
        waits.push_back({descriptor, POLLIN, 0});
    for (;;) {
        // An interrupted poll is retried; any other failure ends the thread quietly.
        if (poll(waits.data(), waits.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // The wake pipe takes precedence over pending news: once it is readable, the thread ends
        // without calling the reader.
        if (waits[0].revents != 0)
            return;
        reader_();
    }
}
