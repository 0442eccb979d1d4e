#include "midi/midi_device_watch.h"

#include "midi/midi_callback.h"

TMidiDeviceWatch::TMidiDeviceWatch(MidiServices& services, QObject* owner)
    : QObject(owner), services_(services) {
    notifyWindow_ = std::make_unique<TNotifyWindow>(
        [this](uint32_t message, uintptr_t param1, uintptr_t param2) {
            return DevicesChanged(message, param1, param2);
        },
        [this](const std::exception_ptr& error) {
            if (OnError)
                OnError(this, error);
        });
    services_.WatchDevices(&TMidiDeviceWatch::Notice, this);
}

TMidiDeviceWatch::~TMidiDeviceWatch() {
    // Once this returns no notice reaches the window any more.
    services_.WatchDevices(nullptr, nullptr);
}

void TMidiDeviceWatch::Notice(void* self) {
    auto* watch = static_cast<TMidiDeviceWatch*>(self);
    if (watch->waiting_.exchange(true))
        return;
    // A notice that cannot be posted must not stop the next one.
    if (!watch->notifyWindow_->Post(PortNotification::kDevicesChanged, 0, 0))
        watch->waiting_.store(false);
}

uintptr_t TMidiDeviceWatch::DevicesChanged(uint32_t message, uintptr_t, uintptr_t) {
    if (message != PortNotification::kDevicesChanged)
        return 0;
    // Cleared first: whatever changes while the handler lists brings a notice of its own.
    waiting_.store(false);
    if (OnDevicesChanged)
        OnDevicesChanged(this);
    return 0;
}
