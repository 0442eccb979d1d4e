/*
 * Simulates a driver's MIDI devices in process: each input device owns a worker thread that drains
 * a queue of injected messages into its MidiInputDelivery, and each output device records what it
 * is sent and hands it to an optional sink. Devices stay in inputs_ and outputs_ from their
 * addition until destruction. Ids index listedInputs_ and listedOutputs_, which only ListInputs
 * and ListOutputs rebuild. A handle is the device's own address and is honoured only while the
 * device is open. Every driver-style call first consumes any failure forced by FailNext. lock_
 * guards the services' state, and each input's lock guards its queue and delivery.
 */
#include "platform/loopback/loopback_midi_services.h"

#include "platform/midi_services/midi_input_delivery.h"

#include <condition_variable>
#include <deque>
#include <thread>

namespace {
// Reported as the name of the mapper id in both input and output caps.
constexpr const char* kMapperName = "MIDI Mapper";
}

struct LoopbackMidiServices::InputDevice {
    std::string name;
    // Guarded by the services' lock.
    bool present = true;
    std::mutex lock;
    std::condition_variable wake;
    // Signalled by the worker when a delivery leaves the queue empty; WaitDelivered waits on it.
    std::condition_variable idle;
    std::deque<std::vector<uint8_t>> queue;
    bool busy = false;
    // Set by the destructor; the worker then returns at once, dropping whatever is still queued.
    bool quit = false;
    // Present while open; replaced only under `lock`, so the worker never sees it go.
    std::unique_ptr<MidiInputDelivery> delivery;
    std::thread worker;

    // Holds lock for the whole delivery, so CloseInput's reset waits for a delivery in progress; a
    // Deliver that called Inject on this same device would block on this non-recursive mutex.
    void Run() {
        std::unique_lock guard(lock);
        for (;;) {
            wake.wait(guard, [this] { return quit || !queue.empty(); });
            if (quit)
                return;
            std::vector<uint8_t> message = std::move(queue.front());
            queue.pop_front();
            busy = true;
            // With no delivery (the device is closed) the message is dropped, as on a cable.
            if (delivery)
                delivery->Deliver(message.data(), message.size());
            busy = false;
            // Only an empty queue wakes WaitDelivered, whose predicate also needs busy to be
            // false.
            if (queue.empty())
                idle.notify_all();
        }
    }
};

struct LoopbackMidiServices::OutputDevice {
    std::string name;
    bool present = true;
    uint16_t technology = MidiTechnology::kMidiPort;
    uint32_t support = 0;
    uint32_t volume = 0xFFFFFFFF;
    bool open = false;
    MidiDriverCallback callback = nullptr;
    void* data = nullptr;
    std::vector<SentMessage> sent;
    Sink sink;
};

LoopbackMidiServices::LoopbackMidiServices() = default;

// Joins every worker before the members are destroyed after this body, so no thread outlives the
// device it points at.
LoopbackMidiServices::~LoopbackMidiServices() {
    for (auto& input : inputs_) {
        {
            std::lock_guard guard(input->lock);
            input->quit = true;
        }
        input->wake.notify_all();
        input->worker.join();
    }
}

uint32_t LoopbackMidiServices::AddInputDevice(const std::string& name) {
    auto device = std::make_unique<InputDevice>();
    // Lookups by name compare against this truncated name.
    device->name = name.substr(0, kMaxDeviceNameLength);
    // The thread holds a raw pointer; inputs_ keeps the device alive until the destructor has
    // joined the thread.
    device->worker = std::thread([raw = device.get()] { raw->Run(); });
    uint32_t id = 0;
    {
        std::lock_guard guard(lock_);
        // Also appended to the current listing, so the returned id works before the next
        // ListInputs: with 2 inputs listed, the new one gets id 2.
        listedInputs_.push_back(device.get());
        inputs_.push_back(std::move(device));
        id = static_cast<uint32_t>(listedInputs_.size() - 1);
    }
    // Sent after lock_ is released, so a watcher that lists the devices again from inside the
    // notice does not block on lock_.
    notice_.Notify();
    return id;
}

uint32_t LoopbackMidiServices::AddOutputDevice(const std::string& name, uint16_t technology,
                                               uint32_t support) {
    auto device = std::make_unique<OutputDevice>();
    device->name = name.substr(0, kMaxDeviceNameLength);
    device->technology = technology;
    device->support = support;
    uint32_t id = 0;
    {
        std::lock_guard guard(lock_);
        listedOutputs_.push_back(device.get());
        outputs_.push_back(std::move(device));
        id = static_cast<uint32_t>(listedOutputs_.size() - 1);
    }
    notice_.Notify();
    return id;
}

// Affects only the device last added under the name. It stays in inputs_ and in the current
// listing until the next ListInputs, so its id still answers InputCaps but cannot be opened. The
// notice is sent even when no device matched.
void LoopbackMidiServices::RemoveInputDevice(const std::string& name) {
    if (InputDevice* device = InputNamed(name)) {
        std::lock_guard guard(lock_);
        device->present = false;
    }
    notice_.Notify();
}

void LoopbackMidiServices::RemoveOutputDevice(const std::string& name) {
    if (OutputDevice* device = OutputNamed(name)) {
        std::lock_guard guard(lock_);
        device->present = false;
    }
    notice_.Notify();
}

// The device last added under the name, present or not.
LoopbackMidiServices::InputDevice* LoopbackMidiServices::InputNamed(const std::string& name) const {
    std::lock_guard guard(lock_);
    for (auto it = inputs_.rbegin(); it != inputs_.rend(); ++it)
        if ((*it)->name == name)
            return it->get();
    return nullptr;
}

LoopbackMidiServices::OutputDevice*
LoopbackMidiServices::OutputNamed(const std::string& name) const {
    std::lock_guard guard(lock_);
    for (auto it = outputs_.rbegin(); it != outputs_.rend(); ++it)
        if ((*it)->name == name)
            return it->get();
    return nullptr;
}

// Dropped when no device has the name or the newest one is removed. Otherwise it is queued even
// when the device is closed, and the worker then drops it.
void LoopbackMidiServices::Inject(const std::string& input, std::vector<uint8_t> bytes) {
    InputDevice* device = InputNamed(input);
    if (!device)
        return;
    {
        std::lock_guard guard(lock_);
        if (!device->present)
            return;
    }
    {
        std::lock_guard guard(device->lock);
        device->queue.push_back(std::move(bytes));
    }
    device->wake.notify_one();
}

// Returns at once when the name matches no device or its queue is already empty.
void LoopbackMidiServices::WaitDelivered(const std::string& input) {
    InputDevice* device = InputNamed(input);
    if (!device)
        return;
    std::unique_lock guard(device->lock);
    // Deliveries run under device->lock, so this predicate is only tested between messages.
    device->idle.wait(guard, [device] { return device->queue.empty() && !device->busy; });
}

std::vector<LoopbackMidiServices::SentMessage>
LoopbackMidiServices::Sent(const std::string& output) const {
    // OutputNamed takes and releases lock_ itself, so lock_ is taken again here rather than held
    // across both calls.
    OutputDevice* device = OutputNamed(output);
    std::lock_guard guard(lock_);
    // Returned as a copy, so the caller can read it while the device keeps recording.
    return device ? device->sent : std::vector<SentMessage>{};
}

void LoopbackMidiServices::ClearSent(const std::string& output) {
    OutputDevice* device = OutputNamed(output);
    std::lock_guard guard(lock_);
    if (device)
        device->sent.clear();
}

void LoopbackMidiServices::Connect(const std::string& output, Sink sink) {
    OutputDevice* device = OutputNamed(output);
    std::lock_guard guard(lock_);
    if (device)
        device->sink = std::move(sink);
}

// Outputs are asked first: a name shared by an output and an input answers for the output.
bool LoopbackMidiServices::IsOpen(const std::string& name) const {
    if (OutputDevice* output = OutputNamed(name)) {
        std::lock_guard guard(lock_);
        return output->open;
    }
    if (InputDevice* input = InputNamed(name)) {
        std::lock_guard guard(input->lock);
        return input->delivery != nullptr;
    }
    return false;
}

// A second FailNext for the same call replaces the pending code; only one is kept per kind.
void LoopbackMidiServices::FailNext(LoopbackCall call, uint32_t code) {
    std::lock_guard guard(lock_);
    failures_[call] = code;
}

// Consumes the forced code, so it affects exactly one call.
bool LoopbackMidiServices::Failing(LoopbackCall call, uint32_t& code) {
    std::lock_guard guard(lock_);
    auto it = failures_.find(call);
    if (it == failures_.end())
        return false;
    code = it->second;
    failures_.erase(it);
    return true;
}

// A handle matches only while the device has a delivery, that is, while it is open; a closed
// handle reads as invalid.
LoopbackMidiServices::InputDevice* LoopbackMidiServices::FindInput(MidiHandle handle) {
    std::lock_guard guard(lock_);
    for (auto& input : inputs_)
        if (reinterpret_cast<MidiHandle>(input.get()) == handle && input->delivery)
            return input.get();
    return nullptr;
}

// A handle matches only while the output is open.
LoopbackMidiServices::OutputDevice* LoopbackMidiServices::FindOutput(MidiHandle handle) {
    std::lock_guard guard(lock_);
    for (auto& output : outputs_)
        if (reinterpret_cast<MidiHandle>(output.get()) == handle && output->open)
            return output.get();
    return nullptr;
}

// Rebuilds the listing from the present devices in the order they were added, so ids shift:
// removing the first of three leaves the others at ids 0 and 1.
uint32_t LoopbackMidiServices::ListInputs() {
    std::lock_guard guard(lock_);
    listedInputs_.clear();
    for (auto& input : inputs_)
        if (input->present)
            listedInputs_.push_back(input.get());
    return static_cast<uint32_t>(listedInputs_.size());
}

uint32_t LoopbackMidiServices::InputCount() {
    std::lock_guard guard(lock_);
    return static_cast<uint32_t>(listedInputs_.size());
}

uint32_t LoopbackMidiServices::InputCaps(uint32_t id, MidiInputCaps& caps) {
    uint32_t code = 0;
    if (Failing(LoopbackCall::InputCaps, code))
        return code;
    std::lock_guard guard(lock_);
    // The mapper id is valid only while at least one input is listed.
    if (listedInputs_.empty() || (id != kMidiMapper && id >= listedInputs_.size()))
        return MidiResult::kBadDeviceId;
    caps = {};
    caps.productName = id == kMidiMapper ? kMapperName : listedInputs_[id]->name;
    caps.manufacturerId = 0x7D;
    caps.productId = static_cast<uint16_t>(id);
    caps.driverVersion = 0x0100;
    return MidiResult::kOk;
}

uint32_t LoopbackMidiServices::OpenInput(uint32_t id, MidiDriverCallback callback, void* data,
                                         MidiHandle& handle) {
    uint32_t code = 0;
    if (Failing(LoopbackCall::OpenInput, code))
        return code;
    InputDevice* device = nullptr;
    {
        std::lock_guard guard(lock_);
        // The mapper opens the first listed input.
        if (id == kMidiMapper)
            id = 0;
        // A removed device that is still in the listing is refused here.
        if (id >= listedInputs_.size() || !listedInputs_[id]->present)
            return MidiResult::kBadDeviceId;
        device = listedInputs_[id];
    }
    std::lock_guard guard(device->lock);
    // Each device can be open only once; a second open gets kAllocated.
    if (device->delivery)
        return MidiResult::kAllocated;
    handle = reinterpret_cast<MidiHandle>(device);
    device->delivery = std::make_unique<MidiInputDelivery>(handle, callback, data);
    return MidiResult::kOk;
}

MidiInputDelivery* LoopbackMidiServices::DeliveryOf(MidiHandle handle) {
    InputDevice* device = FindInput(handle);
    return device ? device->delivery.get() : nullptr;
}

// Lets the base class's input buffer calls take a forced failure. It returns the forced code, or
// kOk when none is pending. An InputCall missing from the table makes at() throw.
uint32_t LoopbackMidiServices::Admit(InputCall call) {
    static const std::map<InputCall, LoopbackCall> kCalls = {
        {InputCall::Prepare, LoopbackCall::PrepareInput},
        {InputCall::Unprepare, LoopbackCall::UnprepareInput},
        {InputCall::Add, LoopbackCall::AddInput},
        {InputCall::Start, LoopbackCall::StartInput},
        {InputCall::Stop, LoopbackCall::StopInput},
        {InputCall::Reset, LoopbackCall::ResetInput},
    };
    uint32_t code = MidiResult::kOk;
    Failing(kCalls.at(call), code);
    return code;
}

uint32_t LoopbackMidiServices::CloseInput(MidiHandle handle) {
    uint32_t code = 0;
    if (Failing(LoopbackCall::CloseInput, code))
        return code;
    InputDevice* device = FindInput(handle);
    if (!device)
        return MidiResult::kInvalidHandle;
    // Checked before device->lock is taken; the reset below waits for any delivery in progress.
    if (device->delivery->HasBuffers())
        return MidiResult::kStillPlaying;
    std::lock_guard guard(device->lock);
    device->delivery.reset();
    return MidiResult::kOk;
}

uint32_t LoopbackMidiServices::InputErrorText(uint32_t code, std::string& text) {
    text = MidiResultText(code);
    // An unknown code gives empty text and kBadDeviceId.
    return text.empty() ? MidiResult::kBadDeviceId : MidiResult::kOk;
}

// Same rebuild as ListInputs, for outputs.
uint32_t LoopbackMidiServices::ListOutputs() {
    std::lock_guard guard(lock_);
    listedOutputs_.clear();
    for (auto& output : outputs_)
        if (output->present)
            listedOutputs_.push_back(output.get());
    return static_cast<uint32_t>(listedOutputs_.size());
}

uint32_t LoopbackMidiServices::OutputCount() {
    std::lock_guard guard(lock_);
    return static_cast<uint32_t>(listedOutputs_.size());
}

uint32_t LoopbackMidiServices::OutputCaps(uint32_t id, MidiOutputCaps& caps) {
    uint32_t code = 0;
    if (Failing(LoopbackCall::OutputCaps, code))
        return code;
    std::lock_guard guard(lock_);
    if (listedOutputs_.empty() || (id != kMidiMapper && id >= listedOutputs_.size()))
        return MidiResult::kBadDeviceId;
    caps = {};
    caps.manufacturerId = 0x7D;
    caps.driverVersion = 0x0100;
    caps.channelMask = 0xFFFF;
    // The mapper reports its own name, kMapper technology and product id instead of copying the
    // first device's caps.
    if (id == kMidiMapper) {
        caps.productName = kMapperName;
        caps.technology = MidiTechnology::kMapper;
        caps.productId = 0xFFFF;
        return MidiResult::kOk;
    }
    const OutputDevice& device = *listedOutputs_[id];
    caps.productName = device.name;
    caps.productId = static_cast<uint16_t>(id);
    caps.technology = device.technology;
    caps.support = device.support;
    // Only non-port technologies claim voices: 16 voices and 16 notes, or 0 for a plain MIDI port.
    caps.voices = device.technology == MidiTechnology::kMidiPort ? 0 : 16;
    caps.notes = caps.voices;
    return MidiResult::kOk;
}

uint32_t LoopbackMidiServices::OpenOutput(uint32_t id, MidiDriverCallback callback, void* data,
                                          MidiHandle& handle) {
    uint32_t code = 0;
    if (Failing(LoopbackCall::OpenOutput, code))
        return code;
    std::lock_guard guard(lock_);
    // As for inputs, the mapper opens the first listed output.
    if (id == kMidiMapper)
        id = 0;
    if (id >= listedOutputs_.size() || !listedOutputs_[id]->present)
        return MidiResult::kBadDeviceId;
    OutputDevice& device = *listedOutputs_[id];
    if (device.open)
        return MidiResult::kAllocated;
    // callback and data are kept so that SendLong can report each header as done.
    device.open = true;
    device.callback = callback;
    device.data = data;
    handle = reinterpret_cast<MidiHandle>(&device);
    return MidiResult::kOk;
}

// The sink is copied under lock_ and called after lock_ is released, so a sink may Inject an
// answer or call any other locking method; it runs in the sending thread.
void LoopbackMidiServices::Record(OutputDevice& device, std::vector<uint8_t> bytes) {
    Sink sink;
    {
        std::lock_guard guard(lock_);
        // Lost on the way, as with an unplugged cable.
        if (!device.present)
            return;
        device.sent.push_back({std::chrono::steady_clock::now(), bytes});
        sink = device.sink;
    }
    if (sink)
        sink(bytes);
}

uint32_t LoopbackMidiServices::SendShort(MidiHandle handle, uint32_t message) {
    uint32_t code = 0;
    if (Failing(LoopbackCall::SendShort, code))
        return code;
    OutputDevice* device = FindOutput(handle);
    if (!device)
        return MidiResult::kInvalidHandle;
    // The status byte is the low byte of message; a length of 0 means it does not start a short
    // message.
    const std::size_t length = ShortMessageLength(static_cast<uint8_t>(message));
    if (length == 0)
        return MidiResult::kInvalidParameter;
    std::vector<uint8_t> bytes;
    // Bytes are taken low byte first: with a length of 3, 0x00403C90 is recorded as 90 3C 40.
    for (std::size_t i = 0; i < length; ++i)
        bytes.push_back(static_cast<uint8_t>(message >> (8 * i)));
    Record(*device, std::move(bytes));
    return MidiResult::kOk;
}

uint32_t LoopbackMidiServices::PrepareOutputHeader(MidiHandle handle, MidiHeader& header) {
    uint32_t code = 0;
    if (Failing(LoopbackCall::PrepareOutput, code))
        return code;
    return FindOutput(handle) ? PrepareOutgoing(header) : MidiResult::kInvalidHandle;
}

uint32_t LoopbackMidiServices::UnprepareOutputHeader(MidiHandle handle, MidiHeader& header) {
    // Unpreparing has no LoopbackCall, so it cannot be forced to fail.
    return FindOutput(handle) ? UnprepareOutgoing(header) : MidiResult::kInvalidHandle;
}

uint32_t LoopbackMidiServices::SendLong(MidiHandle handle, MidiHeader& header) {
    uint32_t code = 0;
    if (Failing(LoopbackCall::SendLong, code))
        return code;
    OutputDevice* device = FindOutput(handle);
    if (!device)
        return MidiResult::kInvalidHandle;
    if (!(header.flags & MidiHeaderFlag::kPrepared))
        return MidiResult::kUnprepared;
    Record(*device, std::vector<uint8_t>(header.data, header.data + header.bufferLength));
    // The header completes and the done callback fires inside this call, before it returns, even
    // when Record dropped the bytes because the device was removed.
    header.flags |= MidiHeaderFlag::kDone;
    device->callback(handle, MidiCallbackMessage::kOutputDone, device->data,
                     reinterpret_cast<uintptr_t>(&header), 0);
    return MidiResult::kOk;
}

uint32_t LoopbackMidiServices::CloseOutput(MidiHandle handle) {
    uint32_t code = 0;
    if (Failing(LoopbackCall::CloseOutput, code))
        return code;
    OutputDevice* device = FindOutput(handle);
    if (!device)
        return MidiResult::kInvalidHandle;
    std::lock_guard guard(lock_);
    // callback, data and the sent log are kept; a later open replaces the callback.
    device->open = false;
    return MidiResult::kOk;
}

// Volume is looked up by listing id, not by handle, so the device need not be open. Only devices
// added with kVolume support answer.
uint32_t LoopbackMidiServices::GetOutputVolume(uint32_t id, uint32_t& volume) {
    std::lock_guard guard(lock_);
    if (id >= listedOutputs_.size())
        return MidiResult::kBadDeviceId;
    if (!(listedOutputs_[id]->support & MidiSupport::kVolume))
        return MidiResult::kNotSupported;
    volume = listedOutputs_[id]->volume;
    return MidiResult::kOk;
}

uint32_t LoopbackMidiServices::SetOutputVolume(uint32_t id, uint32_t volume) {
    std::lock_guard guard(lock_);
    if (id >= listedOutputs_.size())
        return MidiResult::kBadDeviceId;
    if (!(listedOutputs_[id]->support & MidiSupport::kVolume))
        return MidiResult::kNotSupported;
    listedOutputs_[id]->volume = volume;
    return MidiResult::kOk;
}

// Only the support flag and a non-null array are checked; the patch numbers themselves are
// ignored.
uint32_t LoopbackMidiServices::CachePatches(MidiHandle handle, uint32_t, uint16_t* patches,
                                            uint32_t) {
    OutputDevice* device = FindOutput(handle);
    if (!device)
        return MidiResult::kInvalidHandle;
    if (!(device->support & MidiSupport::kCaching))
        return MidiResult::kNotSupported;
    return patches ? MidiResult::kOk : MidiResult::kInvalidParameter;
}

uint32_t LoopbackMidiServices::CacheDrumPatches(MidiHandle handle, uint32_t, uint16_t* keys,
                                                uint32_t flags) {
    // Drum patches get the same checks, with bank 0.
    return CachePatches(handle, 0, keys, flags);
}

uint32_t LoopbackMidiServices::OutputDriverMessage(MidiHandle handle, uint32_t, uintptr_t,
                                                   uintptr_t) {
    // No driver message is supported on an open output.
    return FindOutput(handle) ? MidiResult::kNotSupported : MidiResult::kInvalidHandle;
}

uint32_t LoopbackMidiServices::OutputErrorText(uint32_t code, std::string& text) {
    return InputErrorText(code, text);
}

// Replaces any earlier watcher.
void LoopbackMidiServices::WatchDevices(MidiDevicesChanged changed, void* data) {
    notice_.Watch(changed, data);
}

// Readiness is kept by name, so it applies to any device of that name, whether opened before or
// after.
void LoopbackMidiServices::SetReady(const std::string& device, bool ready) {
    std::lock_guard guard(lock_);
    if (ready)
        unready_.erase(device);
    else
        unready_.insert(device);
}

// An open input is looked up first; a handle is one device's address, so it cannot name both an
// input and an output.
bool LoopbackMidiServices::DeviceReady(MidiHandle handle) {
    const InputDevice* input = FindInput(handle);
    const OutputDevice* output = input == nullptr ? FindOutput(handle) : nullptr;
    std::lock_guard guard(lock_);
    return !unready_.contains(input != nullptr    ? input->name
                              : output != nullptr ? output->name
                                                  : std::string());
}

// Counted only for the handle of an open device.
bool LoopbackMidiServices::RenewClient(MidiHandle handle) {
    if (FindInput(handle) == nullptr && FindOutput(handle) == nullptr)
        return false;
    ++renewals_;
    return true;
}

// True only for an open device that has since been removed; a closed or unknown handle is never
// reported lost.
bool LoopbackMidiServices::DeviceLost(MidiHandle handle) {
    if (InputDevice* input = FindInput(handle)) {
        std::lock_guard guard(lock_);
        return !input->present;
    }
    if (OutputDevice* output = FindOutput(handle)) {
        std::lock_guard guard(lock_);
        return !output->present;
    }
    return false;
}
