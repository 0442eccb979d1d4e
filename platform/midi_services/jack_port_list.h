#pragma once
// The JACK server as the MIDI services see it: the one client of this program, which
// lists the server's MIDI ports, connects them, hears ports come and go, and holds the
// program's own ports (JackMidiPorts). It is made once and kept, so a listing costs no
// new client and every port of the program shows under one name. No server is ever
// started.
//
// When the server goes away, every JACK client of this process belongs to a dead
// server, and libjack's process-wide state goes wrong if one of them is closed after a
// client of a new server has been made: so no client is made again until the services
// have closed theirs and called ForgetServer.
//
// Threads: every call from the main thread. JACK's notice thread reports ports coming
// and going and the server's end: it marks watched ports, sets a flag and passes the
// notice on, nothing more. JACK's process thread moves the ports' bytes (see
// JackMidiPorts).
#include "platform/midi_services/device_change_notice.h"
#include "platform/midi_services/jack_midi_ports.h"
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
    // Closes the client of the server that ended, with every port of its own; the next
    // listing looks for a server anew.
    void ForgetServer();
    // Takes the client as shut out by a server that still runs, as ServerGone() then says,
    // and passes the notice on; false when there is no client.
    bool Renew();

    // A port of the program's own, named `name` on the client: an input delivering to
    // `delivery`, or an output when that is none. None when no server runs or JACK
    // refuses the port.
    JackMidiPorts::Port* OpenPort(const std::string& name, MidiInputDelivery* delivery);
    void ClosePort(JackMidiPorts::Port* port);
    bool Send(JackMidiPorts::Port& port, const uint8_t* bytes, std::size_t count) {
        return ports_.Send(port, bytes, count);
    }
    // True for a port of the program's own client.
    bool Own(const std::string& port) const;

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
    // The name the server knows the client by, with the separator of its ports.
    std::string ownPrefix_;
    WatchedPorts watched_;
    JackMidiPorts ports_;
    // QUORVIN_JACK_DEAF_AFTER_MS made the first client deaf.
    bool deafMade_ = false;
    // Last: its thread goes before what it might reach.
    JackServerWatch serverWatch_;
};
