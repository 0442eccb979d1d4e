/*
 * Keeps the links waited for, each with its give-up time, in one list under mutex_. Await adds a
 * link and starts the watching thread if none runs, Drop removes a link, and Run drops each link
 * that is ready or past its time, looking about every kLook. Each change goes through Update,
 * which tells hold_ only when the list turns empty or non-empty.
 */
#include "platform/midi_services/link_ready_wait.h"

#include <algorithm>
#include <utility>

LinkReadyWait::LinkReadyWait(Linked linked, Hold hold)
    : linked_(std::move(linked)), hold_(std::move(hold)) {}

LinkReadyWait::~LinkReadyWait() {
    Stop();
}

void LinkReadyWait::Await(const void* link) {
    {
        const std::lock_guard lock(mutex_);
        const bool wasHolding = !waiting_.empty();
        waiting_.push_back({link, std::chrono::steady_clock::now() + kGiveUp});
        Update(wasHolding);
    }
    // Stop joins the thread and leaves it unjoinable, so the next Await starts a fresh one.
    if (!thread_.joinable())
        thread_ = std::thread([this] { Run(); });
    wake_.notify_one();
}

void LinkReadyWait::Drop(const void* link) {
    const std::lock_guard lock(mutex_);
    const bool wasHolding = !waiting_.empty();
    std::erase_if(waiting_, [link](const Waiting& w) { return w.link == link; });
    Update(wasHolding);
}

void LinkReadyWait::Stop() {
    {
        const std::lock_guard lock(mutex_);
        const bool wasHolding = !waiting_.empty();
        waiting_.clear();
        Update(wasHolding);
        stopping_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable())
        thread_.join();
    // Cleared after the join, so that a later Await's thread does not end at once.
    stopping_ = false;
}

void LinkReadyWait::Update(bool wasHolding) {
    // Example: erasing the only link waited for gives wasHolding true and an empty list, so
    // hold_(false) runs once; adding a second link while one waits calls nothing.
    if (wasHolding != !waiting_.empty())
        hold_(!waiting_.empty());
}

void LinkReadyWait::Run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (waiting_.empty()) {
            wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
            continue;
        }
        const auto now = std::chrono::steady_clock::now();
        std::erase_if(waiting_,
                      [&](const Waiting& w) { return now >= w.giveUp || linked_(w.link); });
        Update(true);
        wake_.wait_for(lock, kLook, [this] { return stopping_; });
    }
}
