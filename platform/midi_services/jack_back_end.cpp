#include "platform/midi_services/jack_back_end.h"

#include "platform/midi_services/midi_services.h"

#include <chrono>
#include <thread>

namespace {

// A connection the server refuses is tried again, a little later each time, before the
// open fails: a server may list a port before it takes links to it.
constexpr int kConnectAttempts = 3;
constexpr auto kConnectRetryWait = std::chrono::milliseconds(25);

} // namespace

class JackBackEnd::JackLink : public Link {
public:
    JackLink(JackPortList& client, JackMidiPorts::Port* port, std::size_t slot)
        : client_(client), port_(port), slot_(slot) {}
    ~JackLink() override {
        if (port_ != nullptr)
            client_.ClosePort(port_);
        client_.Forget(slot_);
    }
    uint32_t Send(const uint8_t* bytes, std::size_t count) override {
        if (port_ == nullptr)
            return MidiResult::kInvalidHandle;
        // A full ring is the device being busy: the message is refused, not lost unseen.
        return client_.Send(*port_, bytes, count) ? MidiResult::kOk : MidiResult::kNotReady;
    }
    bool Vanished() const override { return client_.Vanished(slot_); }
    // JACK 2 makes a connection whole before jack_connect returns; PipeWire a little later.
    bool Ready() const override { return port_ != nullptr && JackMidiPorts::Linked(*port_); }
    // The port goes with the dead server's client.
    void Abandon() override { port_ = nullptr; }

private:
    JackPortList& client_;
    JackMidiPorts::Port* port_;
    const std::size_t slot_;
};

JackBackEnd::JackBackEnd(std::string clientName, DeviceChangeNotice& notice)
    : client_(std::move(clientName), notice) {}

std::vector<MidiBackEnd::Port> JackBackEnd::List(bool input) {
    std::vector<Port> ports;
    // An input device is a port that sends, an output device one that receives.
    for (std::string& port : input ? client_.Sources() : client_.Sinks())
        if (!client_.Own(port))
            ports.push_back({port, port});
    return ports;
}

uint32_t JackBackEnd::Open(const Port& far, bool input, MidiInputDelivery* delivery,
                           std::unique_ptr<Link>& link) {
    const std::string name = (input ? "in-" : "out-") + std::to_string(++portsMade_);
    JackMidiPorts::Port* port = client_.OpenPort(name, input ? delivery : nullptr);
    if (port == nullptr)
        return MidiResult::kAllocated;
    // The far port is watched before it is connected, so that its going away from now on
    // is seen.
    auto made = std::make_unique<JackLink>(client_, port, client_.Watch(far.port));
    const std::string mine = JackMidiPorts::FullName(*port);
    for (int attempt = 0;; ++attempt) {
        if (input ? client_.Connect(far.port, mine) : client_.Connect(mine, far.port))
            break;
        if (attempt + 1 == kConnectAttempts)
            return MidiResult::kBadDeviceId;
        std::this_thread::sleep_for(kConnectRetryWait * (attempt + 1));
    }
    // Not waited for: the link says when it is ready.
    link = std::move(made);
    return MidiResult::kOk;
}
