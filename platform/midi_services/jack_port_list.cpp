/*
 * Keeps one JACK client, made by Running on first need and reused by every listing, connection,
 * watch and port of the program. Its callbacks run on JACK's notice thread: they mark watched
 * ports gone, set gone_ and pass the notice on. Once the server ends, Running reports it gone
 * instead of making another client, until ForgetServer has closed this one.
 */
#include "platform/midi_services/jack_port_list.h"

#include "platform/midi_services/rtmidi_apis.h"

#include <jack/jack.h>

#include <chrono>
#include <cstdlib>

JackPortList::JackPortList(std::string clientName, DeviceChangeNotice& notice)
    : clientName_(std::move(clientName)), notice_(notice), serverWatch_(notice) {}

JackPortList::~JackPortList() {
    if (client_ != nullptr)
        jack_client_close(client_);
}

void JackPortList::OnShutdown(void* self) {
    auto* list = static_cast<JackPortList*>(self);
    // Set before the notice goes out, so whatever the notice prompts already finds ServerGone
    // true.
    list->gone_.store(true);
    list->serverWatch_.Arm(true);
    list->notice_.Notify();
}

void JackPortList::OnRegistration(uint32_t port, int registered, void* self) {
    auto* list = static_cast<JackPortList*>(self);
    // Only an unregistration marks a watched port, by the same handle number Watch took from
    // jack_port_by_name.
    if (!registered)
        list->watched_.PortGone(reinterpret_cast<uintptr_t>(jack_port_by_id(list->client_, port)));
    list->notice_.Notify();
}

void JackPortList::OnRename(uint32_t, const char*, const char*, void* self) {
    static_cast<JackPortList*>(self)->notice_.Notify();
}

void JackPortList::ForgetServer() {
    if (client_ == nullptr)
        return;
    // Closed before Forget frees the ports, so no process cycle of this client can still reach
    // them.
    jack_client_close(client_);
    ports_.Forget();
    client_ = nullptr;
    gone_.store(false);
}

bool JackPortList::Renew() {
    // exchange makes a second Renew, or one after a shutdown, return false without a second
    // notice.
    if (client_ == nullptr || gone_.exchange(true))
        return false;
    notice_.Notify();
    return true;
}

bool JackPortList::Running() {
    if (client_ != nullptr)
        return !gone_.load();
    SilenceMidiLibraries();
    jack_status_t status{};
    // JackNoStartServer: when no server runs the open fails and the next call tries again.
    jack_client_t* client = jack_client_open(clientName_.c_str(), JackNoStartServer, &status);
    if (client == nullptr)
        return false;
    // Active, so that the notices reach it.
    jack_on_shutdown(client, &JackPortList::OnShutdown, this);
    jack_set_port_registration_callback(client, &JackPortList::OnRegistration, this);
    jack_set_port_rename_callback(client, &JackPortList::OnRename, this);
    ports_.Serve(client);
    // The callbacks, ownPrefix_ and client_ are all set before activation, as the notice thread
    // reads client_ as soon as the client is active.
    ownPrefix_ = std::string(jack_get_client_name(client)) + ":";
    gone_.store(false);
    client_ = client;
    if (jack_activate(client) != 0) {
        client_ = nullptr;
        jack_client_close(client);
        ports_.Forget();
        return false;
    }
    serverWatch_.Arm(false);
    // A test of the editor makes its first client deaf after a while.
    if (const char* deafAfter = std::getenv("QUORVIN_JACK_DEAF_AFTER_MS");
        deafAfter != nullptr && !deafMade_) {
        deafMade_ = true;
        ports_.DeafFrom(std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(std::atol(deafAfter)));
    }
    return true;
}

std::vector<std::string> JackPortList::Ports(unsigned long direction) {
    std::vector<std::string> names;
    if (!Running())
        return names;
    const char** ports = jack_get_ports(client_, nullptr, JACK_DEFAULT_MIDI_TYPE, direction);
    for (const char** port = ports; port != nullptr && *port != nullptr; ++port)
        names.emplace_back(*port);
    jack_free(ports);
    return names;
}

std::vector<std::string> JackPortList::Sources() {
    return Ports(JackPortIsOutput);
}

std::vector<std::string> JackPortList::Sinks() {
    return Ports(JackPortIsInput);
}

bool JackPortList::Connect(const std::string& from, const std::string& to) {
    return Running() && jack_connect(client_, from.c_str(), to.c_str()) == 0;
}

std::size_t JackPortList::Watch(const std::string& port) {
    if (!Running())
        return WatchedPorts::kNoSlot;
    jack_port_t* handle = jack_port_by_name(client_, port.c_str());
    return handle != nullptr ? watched_.Watch(reinterpret_cast<uintptr_t>(handle))
                             : WatchedPorts::kNoSlot;
}

JackMidiPorts::Port* JackPortList::OpenPort(const std::string& name, MidiInputDelivery* delivery) {
    return Running() ? ports_.Open(client_, name, delivery) : nullptr;
}

void JackPortList::ClosePort(JackMidiPorts::Port* port) {
    ports_.Close(client_, port);
}

bool JackPortList::Own(const std::string& port) const {
    // The trailing ":" keeps a client whose name merely begins with ours from counting as ours;
    // before any client exists nothing does.
    return !ownPrefix_.empty() && port.rfind(ownPrefix_, 0) == 0;
}
