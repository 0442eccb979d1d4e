#pragma once
// The JACK server as the MIDI services see it: one client of this program's own that
// lists the server's MIDI ports, connects them, and hears ports come and go. It is made
// once and kept, so a listing costs no new client. No server is ever started.
//
// When the server goes away, every JACK client of this process belongs to a dead
// server, and libjack's process-wide state goes wrong if one of them is closed after a
// client of a new server has been made: so no client is made again until the services
// have closed theirs and called ForgetServer.
//
// Threads: every call from the main thread. JACK's notice thread reports ports coming
// and going and the server's end: it marks watched ports, sets a flag and passes the
// notice on, nothing more.
#include "platform/midi_services/device_change_notice.h"
#include "platform/midi_services/jack_server_watch.h"
#include "platform/midi_services/watched_ports.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

struct _jack_client;

class JackPortList {
public:
    // clientName: the client's name on the server, unique to this program. notice: told
    // when ports appear or vanish and when the server ends or may have started.
    JackPortList(std::string clientName, DeviceChangeNotice& notice);
    ~JackPortList();
    JackPortList(const JackPortList&) = delete;
    JackPortList& operator=(const JackPortList&) = delete;

    // True when a server runs now; makes the client when there is none.
    bool Running();
    // True once the server the client met has ended (or shut the client out).
    bool ServerGone() const { return client_ != nullptr && gone_.load(); }
    // Closes the client of the server that ended; the next listing looks for one anew.
    void ForgetServer();

    // Full names ("client:port") of the MIDI ports that send (sources) or receive
    // (sinks); none when no server runs.
    std::vector<std::string> Sources();
    std::vector<std::string> Sinks();
    bool Connect(const std::string& from, const std::string& to);

    // Watches the named port for going away; a slot, or WatchedPorts::kNoSlot.
    std::size_t Watch(const std::string& port);
    void Forget(std::size_t slot) { watched_.Forget(slot); }
    bool Vanished(std::size_t slot) const { return watched_.Gone(slot); }

private:
    std::vector<std::string> Ports(unsigned long direction);
    static void OnShutdown(void* self);
    static void OnRegistration(uint32_t port, int registered, void* self);
    static void OnRename(uint32_t port, const char* before, const char* after, void* self);

    const std::string clientName_;
    DeviceChangeNotice& notice_;
    // Read by JACK's notice thread, which runs only while the client is active.
    std::atomic<_jack_client*> client_ = nullptr;
    std::atomic<bool> gone_ = false;
    WatchedPorts watched_;
    // Last: its thread goes before what it might reach.
    JackServerWatch serverWatch_;
};
