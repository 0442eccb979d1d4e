#include "platform/midi_services/watched_ports.h"

std::size_t WatchedPorts::Watch(uintptr_t key) {
    for (std::size_t slot = 0; slot < kSlots; ++slot) {
        if (keys_[slot].load() != 0)
            continue;
        // Cleared before the key is shown, so a departure seen from now on marks it.
        gone_[slot].store(false);
        keys_[slot].store(key);
        return slot;
    }
    return kNoSlot;
}

void WatchedPorts::Forget(std::size_t slot) {
    if (slot < kSlots)
        keys_[slot].store(0);
}

bool WatchedPorts::Gone(std::size_t slot) const {
    return slot < kSlots && gone_[slot].load();
}

void WatchedPorts::PortGone(uintptr_t key) {
    if (key == 0)
        return;
    for (std::size_t slot = 0; slot < kSlots; ++slot)
        if (keys_[slot].load() == key)
            gone_[slot].store(true);
}
