#pragma once
// Where a MIDI service sends its "devices may have changed" notice: the one function
// given to WatchDevices, called from whichever thread of the service noticed.
//
// Threads: Notify may run on any thread, several at once; it takes no lock and
// allocates nothing. Watch runs on the main thread and waits for a Notify under way to
// finish, so the function it replaces is never called once it returns.
#include "platform/midi_services/midi_services.h"

#include <atomic>

class DeviceChangeNotice {
public:
    void Watch(MidiDevicesChanged changed, void* data);
    void Notify();

private:
    // Written only while no Notify can read them: enabled_ is clear and none is under way.
    MidiDevicesChanged changed_ = nullptr;
    void* data_ = nullptr;
    std::atomic<bool> enabled_ = false;
    std::atomic<int> running_ = 0;
};
