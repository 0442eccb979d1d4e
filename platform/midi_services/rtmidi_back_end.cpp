#include "platform/midi_services/rtmidi_back_end.h"

#include "platform/midi_services/midi_input_delivery.h"
#include "platform/midi_services/midi_services.h"
#include "platform/midi_services/watched_ports.h"

#ifdef QUORVIN_HAVE_ALSA
#include "platform/midi_services/alsa_announce_watch.h"
#endif

#include <iostream>
#include <regex>

#ifndef QUORVIN_HAVE_ALSA
// Never made where there is no ALSA; complete so that its owner can be destroyed.
class AlsaAnnounceWatch {};
#endif

namespace {
// The names of the ports this program opens.
constexpr const char* kOwnInput = "in";
constexpr const char* kOwnOutput = "out";

// RtMidi prints warnings through this unless told otherwise; the result codes say it all.
void QuietRtMidi(RtMidiError::Type, const std::string&, void*) {}

// RtMidi writes a warning to std::cerr while its constructor runs, before an error
// callback can be set; the stream is muted for that long. Only the main thread makes
// ports.
class MutedErrorStream {
public:
    MutedErrorStream() : saved_(std::cerr.rdbuf(nullptr)) {}
    ~MutedErrorStream() { std::cerr.rdbuf(saved_); }

private:
    std::streambuf* saved_;
};

template <typename Port>
std::unique_ptr<Port> MakePort(RtMidi::Api api, const std::string& client) {
    MutedErrorStream muted;
    try {
        auto port = std::make_unique<Port>(api, client);
        port->setErrorCallback(QuietRtMidi, nullptr);
        return port;
    } catch (const RtMidiError&) {
        return nullptr;
    }
}

// The names of the ports the back end has now, in RtMidi's numbering.
template <typename Port> std::vector<std::string> ReportedPorts(Port& port) {
    std::vector<std::string> reported;
    const unsigned count = port.getPortCount();
    for (unsigned i = 0; i < count; ++i)
        reported.push_back(port.getPortName(i));
    return reported;
}

void OnRtMidiInput(double, std::vector<unsigned char>* message, void* delivery) {
    static_cast<MidiInputDelivery*>(delivery)->Deliver(message->data(), message->size());
}

// Opens RtMidi's port on the far port; a MidiResult code.
template <typename Port> uint32_t OpenOn(Port& port, const std::string& far, const char* own) {
    try {
        const std::optional<unsigned> number = RtMidiBackEnd::PortNumber(ReportedPorts(port), far);
        // Gone since the listing, or another port in its place.
        if (!number)
            return MidiResult::kBadDeviceId;
        port.openPort(*number, own);
        return port.isPortOpen() ? MidiResult::kOk : MidiResult::kAllocated;
    } catch (const RtMidiError&) {
        return MidiResult::kAllocated;
    }
}
} // namespace

class RtMidiBackEnd::RtMidiLink : public Link {
public:
    RtMidiLink(AlsaAnnounceWatch* alsa, std::size_t slot) : alsa_(alsa), slot_(slot) {}
    ~RtMidiLink() override {
        // RtMidi's reader thread goes before the delivery it calls into.
        in.reset();
        out.reset();
#ifdef QUORVIN_HAVE_ALSA
        if (alsa_ != nullptr)
            alsa_->Forget(slot_);
#endif
    }
    uint32_t Send(const uint8_t* bytes, std::size_t count) override {
        if (!out)
            return MidiResult::kInvalidHandle;
        try {
            out->sendMessage(bytes, count);
        } catch (const RtMidiError&) {
            return MidiResult::kNotReady;
        }
        return MidiResult::kOk;
    }
    bool Vanished() const override {
#ifdef QUORVIN_HAVE_ALSA
        return alsa_ != nullptr && alsa_->Vanished(slot_);
#else
        return false;
#endif
    }

    std::unique_ptr<RtMidiIn> in;
    std::unique_ptr<RtMidiOut> out;

private:
    AlsaAnnounceWatch* const alsa_;
    const std::size_t slot_;
};

RtMidiBackEnd::RtMidiBackEnd(RtMidi::Api api, std::string clientName,
                             std::unique_ptr<AlsaAnnounceWatch> alsa)
    : api_(api), clientName_(std::move(clientName)), alsa_(std::move(alsa)) {}

RtMidiBackEnd::~RtMidiBackEnd() = default;

std::string RtMidiBackEnd::Key() const {
    return RtMidi::getApiName(api_);
}

std::string RtMidiBackEnd::StableName(RtMidi::Api api, const std::string& reported) {
    if (api != RtMidi::LINUX_ALSA)
        return reported;
    static const std::regex kAlsaAddress(R"( \d+:\d+$)");
    return std::regex_replace(reported, kAlsaAddress, "");
}

std::optional<unsigned> RtMidiBackEnd::PortNumber(const std::vector<std::string>& reported,
                                                  const std::string& port) {
    for (std::size_t i = 0; i < reported.size(); ++i)
        if (reported[i] == port)
            return static_cast<unsigned>(i);
    return std::nullopt;
}

std::vector<MidiBackEnd::Port> RtMidiBackEnd::List(bool input) {
    std::vector<std::string> reported;
    if (input) {
        if (!inputLister_)
            inputLister_ = MakePort<RtMidiIn>(api_, clientName_);
        if (inputLister_)
            reported = ReportedPorts(*inputLister_);
    } else {
        if (!outputLister_)
            outputLister_ = MakePort<RtMidiOut>(api_, clientName_);
        if (outputLister_)
            reported = ReportedPorts(*outputLister_);
    }
    std::vector<Port> ports;
    for (std::string& port : reported) {
        std::string fullName = StableName(api_, port);
        ports.push_back({std::move(port), std::move(fullName)});
    }
    return ports;
}

std::size_t RtMidiBackEnd::WatchAlsaPort(const std::string& reported) {
#ifdef QUORVIN_HAVE_ALSA
    // RtMidi names an ALSA port "client:port c:p", with its address last.
    static const std::regex kAddress(R"( (\d+):(\d+)$)");
    std::smatch found;
    if (alsa_ && std::regex_search(reported, found, kAddress))
        return alsa_->Watch(std::stoi(found[1]), std::stoi(found[2]));
#else
    (void)reported;
#endif
    return WatchedPorts::kNoSlot;
}

uint32_t RtMidiBackEnd::Open(const Port& far, bool input, MidiInputDelivery* delivery,
                             std::unique_ptr<Link>& link) {
    // Watched before it is opened, so that its going away from now on is seen.
    auto made = std::make_unique<RtMidiLink>(alsa_.get(), WatchAlsaPort(far.port));
    uint32_t result = MidiResult::kBadDeviceId;
    if (input) {
        made->in = MakePort<RtMidiIn>(api_, clientName_);
        if (made->in) {
            // Every kind of message is passed on; the port layer does its own filtering.
            made->in->ignoreTypes(false, false, false);
            made->in->setCallback(OnRtMidiInput, delivery);
            result = OpenOn(*made->in, far.port, kOwnInput);
        }
    } else {
        made->out = MakePort<RtMidiOut>(api_, clientName_);
        if (made->out)
            result = OpenOn(*made->out, far.port, kOwnOutput);
    }
    if (result == MidiResult::kOk)
        link = std::move(made);
    return result;
}
