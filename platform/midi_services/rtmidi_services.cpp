#include "platform/midi_services/rtmidi_services.h"

#include "platform/midi_services/device_names.h"
#include "platform/midi_services/jack_midi_ports.h"
#include "platform/midi_services/rtmidi_apis.h"
#include "platform/midi_services/watched_ports.h"

#ifdef QUORVIN_HAVE_JACK
#include "platform/midi_services/jack_port_list.h"

#include <unistd.h>
#endif
#ifdef QUORVIN_HAVE_ALSA
#include "platform/midi_services/alsa_announce_watch.h"
#endif

#include <iostream>
#include <regex>

namespace {
constexpr const char* kMapperName = "MIDI Mapper";
// The names of the ports this program opens.
constexpr const char* kOwnInput = "in";
constexpr const char* kOwnOutput = "out";

// RtMidi prints warnings through this unless told otherwise; the result codes say it all.
void QuietRtMidi(RtMidiError::Type, const std::string&, void*) {}

// RtMidi writes a warning to std::cerr while its constructor runs, before an error
// callback can be set (a JACK server that went away since it was found, say); the
// stream is muted for that long. Only the main thread makes ports.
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

uint32_t MidiResultTextInto(uint32_t code, std::string& text) {
    text = MidiResultText(code);
    return text.empty() ? MidiResult::kBadDeviceId : MidiResult::kOk;
}

std::string ApiKey(RtMidi::Api api) {
    return RtMidi::getApiName(api);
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
} // namespace

// What an open device is attached to, and whether that has gone since.
struct RtMidiServices::Attachment {
    RtMidi::Api api = RtMidi::UNSPECIFIED;
    std::string port;
    // The slot its far port is watched in, with its JACK list or ALSA watch.
    std::size_t slot = WatchedPorts::kNoSlot;
    bool lost = false;
};

struct RtMidiServices::InputDevice {
    Attachment attachment;
    std::unique_ptr<MidiInputDelivery> delivery;
    // RtMidi's port, or the JACK client's; neither once let go with a JACK server that
    // went away.
    std::unique_ptr<RtMidiIn> port;
    JackMidiPorts::Port* jackPort = nullptr;
};

struct RtMidiServices::OutputDevice {
    Attachment attachment;
    std::unique_ptr<RtMidiOut> port;
    JackMidiPorts::Port* jackPort = nullptr;
    MidiDriverCallback callback;
    void* data;
};

RtMidiServices::RtMidiServices(std::string clientName) : clientName_(std::move(clientName)) {
    SilenceMidiLibraries();
#ifdef QUORVIN_HAVE_JACK
    jack_ = std::make_unique<JackPortList>(clientName_ + "-" + std::to_string(getpid()), notice_);
#endif
#ifdef QUORVIN_HAVE_ALSA
    if (AlsaSequencerUsable())
        alsa_ = std::make_unique<AlsaAnnounceWatch>(clientName_, notice_);
#endif
}

RtMidiServices::~RtMidiServices() {
    // RtMidi's thread, and JACK's process thread, must leave the delivery they call into
    // before it goes.
    for (auto& [handle, device] : openInputs_) {
        device->port.reset();
        LetGoJackPort(device->jackPort);
    }
    for (auto& [handle, device] : openOutputs_)
        LetGoJackPort(device->jackPort);
}

std::string RtMidiServices::StableName(RtMidi::Api api, const std::string& reported) {
    if (api != RtMidi::LINUX_ALSA)
        return reported;
    static const std::regex kAlsaAddress(R"( \d+:\d+$)");
    return std::regex_replace(reported, kAlsaAddress, "");
}

std::optional<unsigned> RtMidiServices::PortNumber(const std::vector<std::string>& reported,
                                                   const std::string& port) {
    for (std::size_t i = 0; i < reported.size(); ++i)
        if (reported[i] == port)
            return static_cast<unsigned>(i);
    return std::nullopt;
}

std::string RtMidiServices::NextPortName(bool input) {
    return (input ? kOwnInput : kOwnOutput) + std::string("-") + std::to_string(++portsMade_);
}

void RtMidiServices::LetGoJackPort(JackMidiPorts::Port*& port) {
#ifdef QUORVIN_HAVE_JACK
    if (port != nullptr)
        jack_->ClosePort(port);
#endif
    port = nullptr;
}

namespace {
template <typename Port, typename Listers>
void ListWith(Listers& listers, RtMidi::Api api, const std::string& client,
              std::vector<RtMidiServices::ListedDevice>& devices) {
    std::unique_ptr<Port>& lister = listers[api];
    if (!lister)
        lister = MakePort<Port>(api, client);
    if (!lister)
        return;
    for (std::string& port : ReportedPorts(*lister)) {
        std::string fullName = RtMidiServices::StableName(api, port);
        devices.push_back({api, std::move(port), std::move(fullName), {}});
    }
}
} // namespace

std::vector<RtMidiServices::ListedDevice> RtMidiServices::List(bool input) {
    ForgetDeadServer();
    std::vector<ListedDevice> devices;
    if (AlsaSequencerUsable()) {
        if (input)
            ListWith<RtMidiIn>(inputListers_, RtMidi::LINUX_ALSA, clientName_, devices);
        else
            ListWith<RtMidiOut>(outputListers_, RtMidi::LINUX_ALSA, clientName_, devices);
    }
#ifdef QUORVIN_HAVE_JACK
    if (MidiApiCompiled(RtMidi::UNIX_JACK)) {
        // An input device is a port that sends, an output device one that receives.
        for (std::string& port : input ? jack_->Sources() : jack_->Sinks())
            if (!jack_->Own(port))
                devices.push_back({RtMidi::UNIX_JACK, port, port, {}});
    }
#endif
    for (RtMidi::Api api : {RtMidi::WINDOWS_MM, RtMidi::MACOSX_CORE}) {
        if (!MidiApiCompiled(api))
            continue;
        if (input)
            ListWith<RtMidiIn>(inputListers_, api, clientName_, devices);
        else
            ListWith<RtMidiOut>(outputListers_, api, clientName_, devices);
    }
    std::vector<std::string> fullNames, keys;
    for (const ListedDevice& device : devices) {
        fullNames.push_back(device.fullName);
        keys.push_back(ApiKey(device.api) + ":" + device.fullName);
    }
    const std::vector<std::string> names = UniqueDeviceNames(fullNames, keys);
    for (std::size_t i = 0; i < devices.size(); ++i)
        devices[i].name = names[i];
    if (input)
        MarkLost(openInputs_, devices);
    else
        MarkLost(openOutputs_, devices);
    return devices;
}

bool RtMidiServices::Gone(const Attachment& attachment,
                          const std::vector<ListedDevice>& listed) const {
    if (attachment.lost)
        return true;
#ifdef QUORVIN_HAVE_JACK
    if (attachment.api == RtMidi::UNIX_JACK && jack_->Vanished(attachment.slot))
        return true;
#endif
#ifdef QUORVIN_HAVE_ALSA
    if (attachment.api == RtMidi::LINUX_ALSA && alsa_ && alsa_->Vanished(attachment.slot))
        return true;
#endif
    for (const ListedDevice& device : listed)
        if (device.api == attachment.api && device.port == attachment.port)
            return false;
    return true;
}

template <typename Devices>
void RtMidiServices::MarkLost(Devices& devices, const std::vector<ListedDevice>& listed) {
    for (auto& [handle, device] : devices)
        device->attachment.lost = Gone(device->attachment, listed);
}

void RtMidiServices::Detach(Attachment& attachment) {
#ifdef QUORVIN_HAVE_JACK
    if (attachment.api == RtMidi::UNIX_JACK)
        jack_->Forget(attachment.slot);
#endif
#ifdef QUORVIN_HAVE_ALSA
    if (attachment.api == RtMidi::LINUX_ALSA && alsa_)
        alsa_->Forget(attachment.slot);
#endif
    attachment.slot = WatchedPorts::kNoSlot;
}

void RtMidiServices::ForgetDeadServer() {
#ifdef QUORVIN_HAVE_JACK
    if (!jack_->ServerGone())
        return;
    // Closed while no client of a new server exists, which is when libjack can take it.
    const auto letGo = [this](auto& devices) {
        for (auto& [handle, device] : devices) {
            if (device->attachment.api != RtMidi::UNIX_JACK)
                continue;
            device->jackPort = nullptr;
            Detach(device->attachment);
            device->attachment.lost = true;
        }
    };
    letGo(openInputs_);
    letGo(openOutputs_);
    jack_->ForgetServer();
#endif
}

void RtMidiServices::WatchDevices(MidiDevicesChanged changed, void* data) {
    notice_.Watch(changed, data);
}

bool RtMidiServices::DeviceLost(MidiHandle handle) {
    if (const InputDevice* input = FindInput(handle))
        return input->attachment.lost;
    if (const OutputDevice* output = FindOutput(handle))
        return output->attachment.lost;
    return false;
}

uint32_t RtMidiServices::ListInputs() {
    inputs_ = List(true);
    return static_cast<uint32_t>(inputs_->size());
}

uint32_t RtMidiServices::ListOutputs() {
    outputs_ = List(false);
    return static_cast<uint32_t>(outputs_->size());
}

const std::vector<RtMidiServices::ListedDevice>& RtMidiServices::ListedInputs() {
    if (!inputs_)
        ListInputs();
    return *inputs_;
}

const std::vector<RtMidiServices::ListedDevice>& RtMidiServices::ListedOutputs() {
    if (!outputs_)
        ListOutputs();
    return *outputs_;
}

uint32_t RtMidiServices::InputCount() {
    return static_cast<uint32_t>(ListedInputs().size());
}

uint32_t RtMidiServices::OutputCount() {
    return static_cast<uint32_t>(ListedOutputs().size());
}

const RtMidiServices::ListedDevice* RtMidiServices::Resolve(uint32_t id, bool input) {
    const std::vector<ListedDevice>& devices = input ? ListedInputs() : ListedOutputs();
    if (id == kMidiMapper)
        id = 0;
    return id < devices.size() ? &devices[id] : nullptr;
}

uint32_t RtMidiServices::InputCaps(uint32_t id, MidiInputCaps& caps) {
    const ListedDevice* device = Resolve(id, true);
    if (!device)
        return MidiResult::kBadDeviceId;
    caps = {};
    caps.productName = id == kMidiMapper ? kMapperName : device->name;
    return MidiResult::kOk;
}

uint32_t RtMidiServices::OutputCaps(uint32_t id, MidiOutputCaps& caps) {
    const ListedDevice* device = Resolve(id, false);
    if (!device)
        return MidiResult::kBadDeviceId;
    caps = {};
    caps.productName = id == kMidiMapper ? kMapperName : device->name;
    caps.technology = id == kMidiMapper ? MidiTechnology::kMapper : MidiTechnology::kMidiPort;
    caps.channelMask = 0xFFFF;
    return MidiResult::kOk;
}

uint32_t RtMidiServices::OpenInput(uint32_t id, MidiDriverCallback callback, void* data,
                                   MidiHandle& handle) {
    ForgetDeadServer();
    const ListedDevice* listed = Resolve(id, true);
    if (!listed)
        return MidiResult::kBadDeviceId;
    const ListedDevice device = *listed;
    auto opened = std::make_unique<InputDevice>();
    const MidiHandle newHandle = reinterpret_cast<MidiHandle>(opened.get());
    opened->delivery = std::make_unique<MidiInputDelivery>(newHandle, callback, data);
    uint32_t result = MidiResult::kOk;
    if (device.api == RtMidi::UNIX_JACK) {
        result =
            AttachJack(device, true, opened->delivery.get(), opened->jackPort, opened->attachment);
    } else {
        opened->port = MakePort<RtMidiIn>(device.api, clientName_);
        if (!opened->port)
            return MidiResult::kBadDeviceId;
        // Every kind of message is passed on; the port layer does its own filtering.
        opened->port->ignoreTypes(false, false, false);
        opened->port->setCallback(OnRtMidiInput, opened->delivery.get());
        result = Attach(*opened->port, device, true, opened->attachment);
    }
    if (result != MidiResult::kOk)
        return result;
    openInputs_[newHandle] = std::move(opened);
    handle = newHandle;
    return MidiResult::kOk;
}

uint32_t RtMidiServices::AttachJack(const ListedDevice& device, bool input,
                                    MidiInputDelivery* delivery, JackMidiPorts::Port*& port,
                                    Attachment& attachment) {
    attachment.api = device.api;
    attachment.port = device.port;
#ifdef QUORVIN_HAVE_JACK
    // A port of the program's own client, connected to the far port. The far port is
    // watched first, so that its going away from now on is seen.
    port = jack_->OpenPort(NextPortName(input), delivery);
    if (port == nullptr)
        return MidiResult::kAllocated;
    attachment.slot = jack_->Watch(device.port);
    const std::string mine = JackMidiPorts::FullName(*port);
    if (input ? jack_->Connect(device.port, mine) : jack_->Connect(mine, device.port))
        return MidiResult::kOk;
    LetGoJackPort(port);
    Detach(attachment);
    return MidiResult::kBadDeviceId;
#else
    (void)input;
    (void)delivery;
    (void)port;
    return MidiResult::kBadDeviceId;
#endif
}

template <typename Port>
uint32_t RtMidiServices::Attach(Port& port, const ListedDevice& device, bool input,
                                Attachment& attachment) {
    attachment.api = device.api;
    attachment.port = device.port;
    uint32_t result = MidiResult::kOk;
    try {
        if (const std::optional<unsigned> number = PortNumber(ReportedPorts(port), device.port);
            !number) {
            // Gone since the listing, or another port in its place.
            result = MidiResult::kBadDeviceId;
        } else {
            WatchAlsaPort(device.port, attachment);
            port.openPort(*number, input ? kOwnInput : kOwnOutput);
            result = port.isPortOpen() ? MidiResult::kOk : MidiResult::kAllocated;
        }
    } catch (const RtMidiError&) {
        result = MidiResult::kAllocated;
    }
    if (result != MidiResult::kOk)
        Detach(attachment);
    return result;
}

void RtMidiServices::WatchAlsaPort(const std::string& reported, Attachment& attachment) {
#ifdef QUORVIN_HAVE_ALSA
    // RtMidi names an ALSA port "client:port c:p", with its address last.
    static const std::regex kAddress(R"( (\d+):(\d+)$)");
    std::smatch found;
    if (attachment.api == RtMidi::LINUX_ALSA && alsa_ &&
        std::regex_search(reported, found, kAddress))
        attachment.slot = alsa_->Watch(std::stoi(found[1]), std::stoi(found[2]));
#else
    (void)reported;
    (void)attachment;
#endif
}

RtMidiServices::InputDevice* RtMidiServices::FindInput(MidiHandle handle) {
    auto it = openInputs_.find(handle);
    return it == openInputs_.end() ? nullptr : it->second.get();
}

RtMidiServices::OutputDevice* RtMidiServices::FindOutput(MidiHandle handle) {
    auto it = openOutputs_.find(handle);
    return it == openOutputs_.end() ? nullptr : it->second.get();
}

MidiInputDelivery* RtMidiServices::DeliveryOf(MidiHandle handle) {
    InputDevice* device = FindInput(handle);
    return device ? device->delivery.get() : nullptr;
}

uint32_t RtMidiServices::CloseInput(MidiHandle handle) {
    InputDevice* device = FindInput(handle);
    if (!device)
        return MidiResult::kInvalidHandle;
    if (device->delivery->HasBuffers())
        return MidiResult::kStillPlaying;
    device->port.reset();
    LetGoJackPort(device->jackPort);
    Detach(device->attachment);
    openInputs_.erase(handle);
    return MidiResult::kOk;
}

uint32_t RtMidiServices::InputErrorText(uint32_t code, std::string& text) {
    return MidiResultTextInto(code, text);
}

uint32_t RtMidiServices::OpenOutput(uint32_t id, MidiDriverCallback callback, void* data,
                                    MidiHandle& handle) {
    ForgetDeadServer();
    const ListedDevice* listed = Resolve(id, false);
    if (!listed)
        return MidiResult::kBadDeviceId;
    const ListedDevice device = *listed;
    auto opened = std::make_unique<OutputDevice>();
    opened->callback = callback;
    opened->data = data;
    uint32_t result = MidiResult::kOk;
    if (device.api == RtMidi::UNIX_JACK) {
        result = AttachJack(device, false, nullptr, opened->jackPort, opened->attachment);
    } else {
        opened->port = MakePort<RtMidiOut>(device.api, clientName_);
        if (!opened->port)
            return MidiResult::kBadDeviceId;
        result = Attach(*opened->port, device, false, opened->attachment);
    }
    if (result != MidiResult::kOk)
        return result;
    handle = reinterpret_cast<MidiHandle>(opened.get());
    openOutputs_[handle] = std::move(opened);
    return MidiResult::kOk;
}

uint32_t RtMidiServices::Transmit(OutputDevice& device, const uint8_t* bytes, std::size_t count) {
#ifdef QUORVIN_HAVE_JACK
    if (device.jackPort != nullptr)
        // A full ring is the device being busy: the message is refused, not lost unseen.
        return jack_->Send(*device.jackPort, bytes, count) ? MidiResult::kOk
                                                           : MidiResult::kNotReady;
#endif
    if (!device.port)
        return MidiResult::kInvalidHandle;
    try {
        device.port->sendMessage(bytes, count);
    } catch (const RtMidiError&) {
        return MidiResult::kNotReady;
    }
    return MidiResult::kOk;
}

uint32_t RtMidiServices::SendShort(MidiHandle handle, uint32_t message) {
    OutputDevice* device = FindOutput(handle);
    if (!device)
        return MidiResult::kInvalidHandle;
    const uint8_t bytes[3] = {static_cast<uint8_t>(message), static_cast<uint8_t>(message >> 8),
                              static_cast<uint8_t>(message >> 16)};
    const std::size_t length = ShortMessageLength(bytes[0]);
    if (length == 0)
        return MidiResult::kInvalidParameter;
    return Transmit(*device, bytes, length);
}

uint32_t RtMidiServices::PrepareOutputHeader(MidiHandle handle, MidiHeader& header) {
    return FindOutput(handle) ? PrepareOutgoing(header) : MidiResult::kInvalidHandle;
}

uint32_t RtMidiServices::UnprepareOutputHeader(MidiHandle handle, MidiHeader& header) {
    return FindOutput(handle) ? UnprepareOutgoing(header) : MidiResult::kInvalidHandle;
}

uint32_t RtMidiServices::SendLong(MidiHandle handle, MidiHeader& header) {
    OutputDevice* device = FindOutput(handle);
    if (!device)
        return MidiResult::kInvalidHandle;
    if (!(header.flags & MidiHeaderFlag::kPrepared))
        return MidiResult::kUnprepared;
    if (header.bufferLength > 0)
        if (const uint32_t result = Transmit(*device, header.data, header.bufferLength);
            result != MidiResult::kOk)
            return result;
    header.flags |= MidiHeaderFlag::kDone;
    device->callback(handle, MidiCallbackMessage::kOutputDone, device->data,
                     reinterpret_cast<uintptr_t>(&header), 0);
    return MidiResult::kOk;
}

uint32_t RtMidiServices::CloseOutput(MidiHandle handle) {
    OutputDevice* device = FindOutput(handle);
    if (!device)
        return MidiResult::kInvalidHandle;
    LetGoJackPort(device->jackPort);
    Detach(device->attachment);
    openOutputs_.erase(handle);
    return MidiResult::kOk;
}

uint32_t RtMidiServices::GetOutputVolume(uint32_t, uint32_t&) {
    return MidiResult::kNotSupported;
}

uint32_t RtMidiServices::SetOutputVolume(uint32_t, uint32_t) {
    return MidiResult::kNotSupported;
}

uint32_t RtMidiServices::CachePatches(MidiHandle, uint32_t, uint16_t*, uint32_t) {
    return MidiResult::kNotSupported;
}

uint32_t RtMidiServices::CacheDrumPatches(MidiHandle, uint32_t, uint16_t*, uint32_t) {
    return MidiResult::kNotSupported;
}

uint32_t RtMidiServices::OutputDriverMessage(MidiHandle, uint32_t, uintptr_t, uintptr_t) {
    return MidiResult::kNotSupported;
}

uint32_t RtMidiServices::OutputErrorText(uint32_t code, std::string& text) {
    return MidiResultTextInto(code, text);
}
