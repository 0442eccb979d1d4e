#include "platform/midi_services/device_change_notice.h"

#include <thread>

// Notify counts itself in before it looks at enabled_, and Watch switches enabled_ off
// before it looks at the count (both sequentially consistent): either Watch sees the
// Notify under way and waits for it, or the Notify sees the switch and calls nothing.
void DeviceChangeNotice::Watch(MidiDevicesChanged changed, void* data) {
    enabled_.store(false);
    while (running_.load() != 0)
        std::this_thread::yield();
    changed_ = changed;
    data_ = data;
    enabled_.store(changed != nullptr);
}

void DeviceChangeNotice::Notify() {
    running_.fetch_add(1);
    if (enabled_.load())
        changed_(data_);
    running_.fetch_sub(1);
}
