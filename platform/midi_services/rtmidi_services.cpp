/*
 * Builds the back ends usable here at construction, numbers their ports into one listing, and
 * keeps open devices as Device records in two maps, one per direction, each record holding its
 * back end's link. Listing and opening first let go of the devices of ended servers, then ask
 * every back end in order. List gives the ports unique names and marks open devices lost against
 * the fresh result. A device number indexes the cached listing of its direction, so it names the
 * port it had at the last ListInputs or ListOutputs. A handle is the address of its Device and
 * stays valid until CloseInput or CloseOutput erases it.
 */
#include "platform/midi_services/rtmidi_services.h"

#include "platform/midi_services/device_names.h"
#include "platform/midi_services/rtmidi_apis.h"
#include "platform/midi_services/rtmidi_back_end.h"

#ifdef QUORVIN_HAVE_JACK
#include "platform/midi_services/jack_back_end.h"

#include <unistd.h>
#endif
#ifdef QUORVIN_HAVE_ALSA
#include "platform/midi_services/alsa_announce_watch.h"
#endif

namespace {
constexpr const char* kMapperName = "MIDI Mapper";

// An empty text means the code is unknown, and that is reported as a bad device id.
uint32_t MidiResultTextInto(uint32_t code, std::string& text) {
    text = MidiResultText(code);
    return text.empty() ? MidiResult::kBadDeviceId : MidiResult::kOk;
}
} // namespace

RtMidiServices::RtMidiServices(std::string clientName) : clientName_(std::move(clientName)) {
    // Done before any back end is made, so their construction already runs silenced.
    SilenceMidiLibraries();
#ifdef QUORVIN_HAVE_ALSA
    // The order of the push_back calls fixes each back end's index, which ListedDevice::backEnd
    // and Device::backEnd store: ALSA first, then JACK, then the platform ones.
    if (AlsaSequencerUsable())
        backEnds_.push_back(std::make_unique<RtMidiBackEnd>(
            RtMidi::LINUX_ALSA, clientName_,
            std::make_unique<AlsaAnnounceWatch>(clientName_, notice_)));
#endif
#ifdef QUORVIN_HAVE_JACK
    // The process id keeps two running copies from sharing a client: clientName Quorvin in process
    // 4242 gives the client name Quorvin-4242.
    backEnds_.push_back(
        std::make_unique<JackBackEnd>(clientName_ + "-" + std::to_string(getpid()), notice_));
#endif
    // Only APIs compiled into RtMidi are added, and these get no announce watch.
    for (RtMidi::Api api : {RtMidi::WINDOWS_MM, RtMidi::MACOSX_CORE})
        if (MidiApiCompiled(api))
            backEnds_.push_back(std::make_unique<RtMidiBackEnd>(api, clientName_));
}

RtMidiServices::~RtMidiServices() = default;

// Each back end's ports follow the previous back end's, so a device number is a position in that
// concatenation: with two ALSA ports and three JACK ports, JACK's first port is number 2.
std::vector<RtMidiServices::ListedDevice> RtMidiServices::List(bool input) {
    // Done first, so links on an ended server are let go before any back end lists and perhaps
    // makes a client of a new server.
    ForgetEndedServers();
    std::vector<ListedDevice> devices;
    std::vector<std::string> fullNames, keys;
    for (std::size_t backEnd = 0; backEnd < backEnds_.size(); ++backEnd)
        for (MidiBackEnd::Port& port : backEnds_[backEnd]->List(input)) {
            fullNames.push_back(port.fullName);
            // The back end's Key is in the key, so equal full names on two back ends get different
            // keys.
            keys.push_back(backEnds_[backEnd]->Key() + ":" + port.fullName);
            devices.push_back({backEnd, std::move(port.port), std::move(port.fullName), {}});
        }
    // The names are taken in the same order as fullNames, one per listed device.
    const std::vector<std::string> names = UniqueDeviceNames(fullNames, keys);
    for (std::size_t i = 0; i < devices.size(); ++i)
        devices[i].name = names[i];
    // Only the open devices of the listed direction are checked.
    MarkLost(input ? openInputs_ : openOutputs_, devices);
    return devices;
}

// A device once lost stays lost, even if its port comes back in a later listing. A device with no
// link, or whose link reports Vanished, is lost at once. Any other device is lost when no listed
// device has both its back end and its exact port string.
void RtMidiServices::MarkLost(Devices& devices, const std::vector<ListedDevice>& listed) {
    for (auto& [handle, device] : devices) {
        if (device->lost)
            continue;
        bool gone = !device->link || device->link->Vanished();
        if (!gone) {
            gone = true;
            for (const ListedDevice& other : listed)
                if (other.backEnd == device->backEnd && other.port == device->port)
                    gone = false;
        }
        device->lost = gone;
    }
}

void RtMidiServices::ForgetEndedServers() {
    // Each of the back end's devices is let go in both directions, but its handle stays in its
    // map: later calls find it lost, and sends through it return kInvalidHandle.
    for (std::size_t backEnd = 0; backEnd < backEnds_.size(); ++backEnd) {
        if (!backEnds_[backEnd]->ServerEnded())
            continue;
        // Let go without a word to the dead server, while no client of a new server
        // exists, which is when libjack can take it.
        for (Devices* devices : {&openInputs_, &openOutputs_})
            for (auto& [handle, device] : *devices) {
                if (device->backEnd != backEnd || !device->link)
                    continue;
                device->link->Abandon();
                device->link.reset();
                device->lost = true;
            }
        // The back end is told to forget its server only after every link on that server is gone.
        backEnds_[backEnd]->ForgetServer();
    }
}

void RtMidiServices::WatchDevices(MidiDevicesChanged changed, void* data) {
    notice_.Watch(changed, data);
}

// A handle found in neither map is reported as not lost.
bool RtMidiServices::DeviceLost(MidiHandle handle) {
    if (const Device* device = Find(openInputs_, handle))
        return device->lost;
    if (const Device* device = Find(openOutputs_, handle))
        return device->lost;
    return false;
}

// Renew is asked of the handle's back end as a whole; an unknown handle gives false.
bool RtMidiServices::RenewClient(MidiHandle handle) {
    const Device* device = Find(openInputs_, handle);
    if (device == nullptr)
        device = Find(openOutputs_, handle);
    return device != nullptr && backEnds_[device->backEnd]->Renew();
}

// Unknown handles and devices without a link count as ready; only a live link can report that it
// is not ready.
bool RtMidiServices::DeviceReady(MidiHandle handle) {
    const Device* device = Find(openInputs_, handle);
    if (device == nullptr)
        device = Find(openOutputs_, handle);
    return device == nullptr || !device->link || device->link->Ready();
}

// Each call lists again and replaces the cache, so a number from an earlier listing may now name
// another port.
uint32_t RtMidiServices::ListInputs() {
    inputs_ = List(true);
    return static_cast<uint32_t>(inputs_->size());
}

uint32_t RtMidiServices::ListOutputs() {
    outputs_ = List(false);
    return static_cast<uint32_t>(outputs_->size());
}

// Lists only on first use; after that the cached listing is returned until ListInputs runs again.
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

// kMidiMapper becomes device 0. With an empty listing it gives nullptr, like any id out of range.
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
    // For the mapper only the name differs; the other fields of caps stay zeroed.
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
    // One bit per channel, all 16 set.
    caps.channelMask = 0xFFFF;
    return MidiResult::kOk;
}

// The Device is stored only when the back end returns kOk. On failure it is destroyed and handle
// is left as it was.
uint32_t RtMidiServices::Open(uint32_t id, bool input, MidiDriverCallback callback, void* data,
                              MidiHandle& handle) {
    ForgetEndedServers();
    const ListedDevice* listed = Resolve(id, input);
    if (!listed)
        return MidiResult::kBadDeviceId;
    auto opened = std::make_unique<Device>();
    // The handle is fixed before the back end opens, so an input's delivery carries it from the
    // start.
    const auto newHandle = reinterpret_cast<MidiHandle>(opened.get());
    opened->backEnd = listed->backEnd;
    opened->port = listed->port;
    if (input) {
        opened->delivery = std::make_unique<MidiInputDelivery>(newHandle, callback, data);
    } else {
        opened->callback = callback;
        opened->data = data;
    }
    // The back end fills opened->link; for an output the delivery pointer passed is null.
    if (const uint32_t result = backEnds_[listed->backEnd]->Open(
            {listed->port, listed->fullName}, input, opened->delivery.get(), opened->link);
        result != MidiResult::kOk)
        return result;
    (input ? openInputs_ : openOutputs_)[newHandle] = std::move(opened);
    handle = newHandle;
    return MidiResult::kOk;
}

uint32_t RtMidiServices::OpenInput(uint32_t id, MidiDriverCallback callback, void* data,
                                   MidiHandle& handle) {
    return Open(id, true, callback, data, handle);
}

uint32_t RtMidiServices::OpenOutput(uint32_t id, MidiDriverCallback callback, void* data,
                                    MidiHandle& handle) {
    return Open(id, false, callback, data, handle);
}

RtMidiServices::Device* RtMidiServices::Find(Devices& devices, MidiHandle handle) {
    auto it = devices.find(handle);
    return it == devices.end() ? nullptr : it->second.get();
}

MidiInputDelivery* RtMidiServices::DeliveryOf(MidiHandle handle) {
    Device* device = Find(openInputs_, handle);
    return device ? device->delivery.get() : nullptr;
}

uint32_t RtMidiServices::CloseInput(MidiHandle handle) {
    Device* device = Find(openInputs_, handle);
    if (!device)
        return MidiResult::kInvalidHandle;
    // Closing is refused with kStillPlaying while the delivery still holds buffers.
    if (device->delivery->HasBuffers())
        return MidiResult::kStillPlaying;
    openInputs_.erase(handle);
    return MidiResult::kOk;
}

uint32_t RtMidiServices::InputErrorText(uint32_t code, std::string& text) {
    return MidiResultTextInto(code, text);
}

uint32_t RtMidiServices::SendShort(MidiHandle handle, uint32_t message) {
    Device* device = Find(openOutputs_, handle);
    if (!device || !device->link)
        return MidiResult::kInvalidHandle;
    // The packed message is read low byte first: the status byte is in the lowest byte, then the
    // two data bytes, so 0x00403C90 gives 90 3C 40.
    const uint8_t bytes[3] = {static_cast<uint8_t>(message), static_cast<uint8_t>(message >> 8),
                              static_cast<uint8_t>(message >> 16)};
    // The status byte decides how many of the three bytes are sent; a length of zero rejects the
    // message.
    const std::size_t length = ShortMessageLength(bytes[0]);
    if (length == 0)
        return MidiResult::kInvalidParameter;
    return device->link->Send(bytes, length);
}

uint32_t RtMidiServices::PrepareOutputHeader(MidiHandle handle, MidiHeader& header) {
    return Find(openOutputs_, handle) ? PrepareOutgoing(header) : MidiResult::kInvalidHandle;
}

uint32_t RtMidiServices::UnprepareOutputHeader(MidiHandle handle, MidiHeader& header) {
    return Find(openOutputs_, handle) ? UnprepareOutgoing(header) : MidiResult::kInvalidHandle;
}

// The header is marked done and the callback told right here, once the link has accepted the
// bytes; an empty buffer is reported done without any send.
uint32_t RtMidiServices::SendLong(MidiHandle handle, MidiHeader& header) {
    Device* device = Find(openOutputs_, handle);
    if (!device || !device->link)
        return MidiResult::kInvalidHandle;
    if (!(header.flags & MidiHeaderFlag::kPrepared))
        return MidiResult::kUnprepared;
    if (header.bufferLength > 0)
        if (const uint32_t result = device->link->Send(header.data, header.bufferLength);
            result != MidiResult::kOk)
            return result;
    header.flags |= MidiHeaderFlag::kDone;
    // The header's address travels as the first parameter of kOutputDone.
    device->callback(handle, MidiCallbackMessage::kOutputDone, device->data,
                     reinterpret_cast<uintptr_t>(&header), 0);
    return MidiResult::kOk;
}

uint32_t RtMidiServices::CloseOutput(MidiHandle handle) {
    // An output closes at once; nothing pending is checked, unlike an input.
    if (!Find(openOutputs_, handle))
        return MidiResult::kInvalidHandle;
    openOutputs_.erase(handle);
    return MidiResult::kOk;
}

uint32_t RtMidiServices::OutputErrorText(uint32_t code, std::string& text) {
    return MidiResultTextInto(code, text);
}
