#pragma once
// Hears from the MIDI services that devices may have appeared or vanished, and fires
// OnDevicesChanged on the main thread. Notices that arrive while one is waiting to be
// handled are merged into it; one that arrives while the handler runs brings another.
//
// Threads: the services' notice may come on any thread and only posts to the watch's
// notification window, without a lock; OnDevicesChanged and OnError fire on the
// thread that made the watch.
#include "midi/midi_type.h"
#include "platform/notify/notify_window.h"

#include <atomic>
#include <memory>

class TMidiDeviceWatch : public QObject {
    Q_OBJECT
public:
    explicit TMidiDeviceWatch(MidiServices& services, QObject* owner = nullptr);
    ~TMidiDeviceWatch() override;

    TNotifyEvent OnDevicesChanged;
    // Errors raised by OnDevicesChanged; must not raise.
    TErrorEvent OnError;

    // The notification window's handler.
    uintptr_t DevicesChanged(uint32_t message, uintptr_t param1, uintptr_t param2);

private:
    static void Notice(void* self);

    MidiServices& services_;
    std::unique_ptr<TNotifyWindow> notifyWindow_;
    // Set while a notice waits to be handled.
    std::atomic<bool> waiting_ = false;
};
