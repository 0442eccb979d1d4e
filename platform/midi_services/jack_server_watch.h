#pragma once
// Tells when the JACK server this program's clients would meet may have started. No
// client can be told, as there is no server to be a client of, so the server's own
// files are watched instead: JACK 2 on Linux makes its socket and its clients'
// semaphores in /dev/shm, named after the server; PipeWire, whose JACK library may stand
// in for JACK 2's, makes its socket (PIPEWIRE_REMOTE, else "pipewire-0") in its runtime
// folder (PIPEWIRE_RUNTIME_DIR, else XDG_RUNTIME_DIR). Nothing is polled; the watching
// thread sleeps until the system reports a new file. Where there is no such folder
// (other systems, other JACK versions) there is no watch, and a server that starts
// later is found by the next listing.
//
// Threads: the watching thread calls Notify, and only while armed; everything else on
// the main thread.
#include "platform/midi_services/device_change_notice.h"
#include "platform/midi_services/watch_thread.h"

#include <atomic>
#include <string>

class JackServerWatch {
public:
    explicit JackServerWatch(DeviceChangeNotice& notice);
    ~JackServerWatch();
    JackServerWatch(const JackServerWatch&) = delete;
    JackServerWatch& operator=(const JackServerWatch&) = delete;

    // Armed while no server is known to run: only then is its news passed on.
    void Arm(bool armed) { armed_.store(armed); }

private:
    // Reads what the folder has to say, and passes it on when it concerns the server.
    void ReadNews();
    bool OfTheServer(int watch, const char* file) const;

    DeviceChangeNotice& notice_;
    std::string socketPrefix_;
    std::string semaphorePrefix_;
    std::string pipewireSocket_;
    int pipewireWatch_ = -1;
    std::atomic<bool> armed_ = true;
    int folder_ = -1;
    // Last: it goes first, before what its reader reaches.
    WatchThread thread_;
};
