#pragma once
// The far ports that open devices are attached to, as a back end's notice thread sees
// them go: a port that goes away marks its slot, so the device holding the slot is
// known lost even when a port of the same name has come back before the next listing.
//
// Threads: Watch, Forget and Gone run on the main thread, PortGone on the back end's
// notice thread; no lock is taken. A port is named by a nonzero key of the back end's
// own (a JACK port handle, an ALSA address).
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

class WatchedPorts {
public:
    static constexpr std::size_t kSlots = 64;
    // A slot for the port, or kNoSlot when all are taken (the listing alone then tells).
    static constexpr std::size_t kNoSlot = kSlots;

    std::size_t Watch(uintptr_t key);
    void Forget(std::size_t slot);
    // True once the slot's port went away after Watch.
    bool Gone(std::size_t slot) const;

    void PortGone(uintptr_t key);

private:
    std::array<std::atomic<uintptr_t>, kSlots> keys_{};
    std::array<std::atomic<bool>, kSlots> gone_{};
};
