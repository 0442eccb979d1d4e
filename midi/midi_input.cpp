/*
 * Takes an input port through its life: choosing a device by id or name, opening it with the
 * callback record and a ring, lending a pool of SysEx buffers, and closing it again. Open builds
 * the ring and the record, copies the filter flags, opens the device, then prepares and adds the
 * buffers. Close detaches the ring, resets the device, unprepares the buffers and closes it,
 * restoring the open state if any step fails. The window's notices reach MidiInput on the main
 * thread, and GetMidiEvent drains the ring one item at a time.
 */
#include "midi/midi_input.h"

#include <algorithm>
#include <cstring>

TMidiInput::TMidiInput(MidiServices& services, QObject* owner) : TMidiIO(services, owner) {
    numDevs_ = services_.InputCount();
    // With no devices the selection is skipped, since SetDeviceID would reject any id other than
    // the mapper.
    if (numDevs_ > 0)
        SetDeviceID(0);
    notifyWindow_ = std::make_unique<TNotifyWindow>(
        [this](uint32_t message, uintptr_t param1, uintptr_t param2) {
            return MidiInput(message, param1, param2);
        },
        ErrorRoute());
    // The state leaves misCreating only once the notification window exists.
    portState_ = misClosed;
}

TMidiInput::~TMidiInput() {
    // A failing Close is swallowed because the destructor must not throw. The ring and the record
    // are freed only if the device then really closes.
    if (portState_ == misOpen) {
        try {
            Close();
        } catch (const EMidiInputError&) {
            // Finished below, as far as the device allows.
        }
    }
    // A device that would not close may still call back: leave it its memory.
    if (!ShutDevice())
        return;
    CircbufFree(eventBuffer_);
    TPortCallbackDataFree(callbackData_);
}

uint32_t TMidiInput::DeviceCount() {
    numDevs_ = services_.ListInputs();
    return numDevs_;
}

std::string TMidiInput::ListedName(uint32_t id) {
    MidiInputCaps caps;
    Check(services_.InputCaps(id, caps));
    return caps.productName;
}

void TMidiInput::NotInstalled(const std::string& name) {
    throw EMidiInputError("MIDI Input Device " + name + " not installed ");
}

std::string TMidiInput::MidiInErrorString(uint32_t code) {
    std::string text;
    const uint32_t result = services_.InputErrorText(code, text);
    return ErrorText(result, std::move(text));
}

void TMidiInput::Raise(uint32_t code) {
    // The code is kept, cut to 16 bits, before the exception leaves, so Error() still reports it
    // in the handler.
    error_ = static_cast<uint16_t>(code);
    throw EMidiInputError(MidiInErrorString(code));
}

void TMidiInput::SetDeviceID(uint32_t id) {
    if (portState_ == misOpen)
        throw EMidiInputError("Change to DeviceID while device was open");
    // The mapper id is accepted even though it is not below the device count.
    if (id >= services_.InputCount() && id != kMidiMapper)
        throw EMidiInputError("Invalid device ID");
    deviceId_ = id;
    MidiInputCaps caps;
    Check(services_.InputCaps(id, caps));
    CopyCommonCaps(caps);
    if (OnDeviceChanged)
        OnDeviceChanged(this);
}

void TMidiInput::SetProductName(const std::string& name) {
    if (portState_ == misOpen)
        throw EMidiInputError("Change to ProductName while device was open");
    // While loading, the name is neither looked up nor stored.
    if (loading_)
        return;
    const uint32_t count = services_.InputCount();
    uint32_t id = 0;
    for (; id < count; ++id) {
        MidiInputCaps caps;
        Check(services_.InputCaps(id, caps));
        // Only the first kMaxDeviceNameLength characters of each listed name are compared, and the
        // first device that matches wins. productName_ changes only on a match, and the check
        // below relies on that.
        if (caps.productName.substr(0, kMaxDeviceNameLength) == name) {
            productName_ = name;
            break;
        }
    }
    if (productName_ != name)
        NotInstalled(name);
    SetDeviceID(id);
}

void TMidiInput::SetSysexBufferSize(uint16_t size) {
    if (portState_ == misOpen)
        throw EMidiInputError("Change to SysexBufferSize while device was open");
    // The size and the count take effect at the next Open, in PrepareHeaders. A zero for either
    // means no buffers are lent.
    sysexBufferSize_ = size;
}

void TMidiInput::SetSysexBufferCount(uint16_t count) {
    if (portState_ == misOpen)
        throw EMidiInputError("Change to SysexBufferCount while device was open");
    sysexBufferCount_ = count;
}

void TMidiInput::CopyFlags() {
    // Before the first Open there is no record. Open copies the flags itself once the record
    // exists.
    if (!callbackData_)
        return;
    callbackData_->SysexOnly.store(sysexOnly_, std::memory_order_relaxed);
    // Relaxed stores are enough here: the callback only needs to see the new flags from some later
    // message on.
    callbackData_->DropTimingClock.store(filteredMessages_.Contains(msgMidiTimeCode),
                                         std::memory_order_relaxed);
    callbackData_->DropActiveSensing.store(filteredMessages_.Contains(msgActiveSensing),
                                           std::memory_order_relaxed);
}

void TMidiInput::SetSysexOnly(bool sysexOnly) {
    sysexOnly_ = sysexOnly;
    CopyFlags();
}

void TMidiInput::SetMsgFilter(TMidiMsgFilter filter) {
    filteredMessages_ = filter;
    CopyFlags();
}

void TMidiInput::Open() {
    // Opening again would lose the handle, buffers and ring of the device already open.
    if (deviceHandle_ != 0)
        throw EMidiInputError("Open while device was open");
    try {
        // The ring is rebuilt after each Close. The record is kept until destruction, so
        // OpenSerial keeps counting across Opens.
        if (!eventBuffer_)
            eventBuffer_ = CircbufAlloc(capacity_);
        if (!eventBuffer_)
            throw EMidiInputError("Cannot make an event buffer of " + std::to_string(capacity_) +
                                  " events (1 to " + std::to_string(kMaxRingSlots) + ")");
        if (!callbackData_)
            callbackData_ = TPortCallbackDataAlloc();
        if (!callbackData_)
            Raise(MidiResult::kNoMemory);
        // The ring is attached before the device is opened, so the very first messages find it.
        AttachRing(eventBuffer_);
        callbackData_->Window = notifyWindow_.get();
        // Each Open bumps the serial. A ring-full notice from an earlier opening carries the old
        // value, and MidiInput ignores its buffer.
        callbackData_->OpenSerial.fetch_add(1, std::memory_order_relaxed);
        CopyFlags();
        MidiHandle handle = 0;
        Check(services_.OpenInput(deviceId_, midiHandler, callbackData_, handle));
        // The handle is stored only after the open succeeds, so deviceHandle_ stays 0 on failure
        // and ShutDevice has nothing to close.
        deviceHandle_ = handle;
        PrepareHeaders();
        AddBuffers();
    } catch (const EMidiInputError&) {
        // ReleaseAfterFailedOpen closes the device and frees the ring and the record, unless the
        // device refuses to close. In that case it keeps them for the callback.
        ReleaseAfterFailedOpen();
        throw;
    }
    error_ = MidiResult::kOk;
    portState_ = misOpen;
}

bool TMidiInput::ShutDevice() {
    if (deviceHandle_ == 0)
        return true;
    // Buffers still lent come back first, or the device would refuse to close; they
    // find no ring, so this thread never puts into it.
    AttachRing(nullptr);
    // The results of the reset and of the unprepare calls are ignored, so a failure there does not
    // stop the close attempt.
    services_.ResetInput(deviceHandle_);
    for (auto& owner : sysexHeaders_)
        services_.UnprepareInputHeader(deviceHandle_, *owner->Header);
    // When the close fails, the handle and the buffers are kept, because the device may still use
    // them.
    if (services_.CloseInput(deviceHandle_) != MidiResult::kOk)
        return false;
    deviceHandle_ = 0;
    sysexHeaders_.clear();
    return true;
}

void TMidiInput::AttachRing(TCircularBuffer* ring) {
    if (callbackData_)
        callbackData_->Buffer.store(ring, std::memory_order_release);
}

void TMidiInput::ReleaseAfterFailedOpen() {
    if (!ShutDevice())
        return;
    // ShutDevice detaches the ring only when a handle exists. This line also covers an Open that
    // failed before the device opened.
    AttachRing(nullptr);
    CircbufFree(eventBuffer_);
    eventBuffer_ = nullptr;
    TPortCallbackDataFree(callbackData_);
    callbackData_ = nullptr;
}

void TMidiInput::PrepareHeaders() {
    if (sysexBufferCount_ == 0 || sysexBufferSize_ == 0 || deviceHandle_ == 0)
        return;
    sysexHeaders_.reserve(sysexBufferCount_);
    for (uint16_t i = 0; i < sysexBufferCount_; ++i) {
        // If allocating a buffer fails, Raise throws. This owner is then freed here, and the ones
        // already pushed are unprepared by ShutDevice during the failed Open's cleanup.
        auto owner = std::make_unique<TMyMidiHdr>(sysexBufferSize_);
        if (!owner->Valid())
            Raise(MidiResult::kNoMemory);
        // The header's user field points back to its owner.
        owner->Header->user = reinterpret_cast<uintptr_t>(owner.get());
        Check(services_.PrepareInputHeader(deviceHandle_, *owner->Header));
        // A buffer is pushed only after it has been prepared, so ShutDevice unprepares only
        // buffers that were prepared.
        sysexHeaders_.push_back(std::move(owner));
    }
}

void TMidiInput::AddBuffers() {
    for (auto& owner : sysexHeaders_)
        Check(services_.AddInputBuffer(deviceHandle_, *owner->Header));
}

void TMidiInput::Start() {
    // Start and Stop do nothing on a port that is not open; they raise no error.
    if (portState_ == misOpen)
        Check(services_.StartInput(deviceHandle_));
}

void TMidiInput::Stop() {
    if (portState_ == misOpen)
        Check(services_.StopInput(deviceHandle_));
}

void TMidiInput::OpenAndStart() {
    Open();
    Start();
}

void TMidiInput::StopAndClose() {
    Stop();
    Close();
}

void TMidiInput::Close() {
    if (portState_ != misOpen)
        return;
    // Closed first, so the notices the reset causes find a closed port and fire nothing.
    // The ring is taken from the callback before the reset: the buffers the reset hands
    // back on this thread would only vanish with it, and the driver's thread stays the
    // only one that puts into the ring.
    portState_ = misClosed;
    // Detaching the ring first means the buffers the reset returns on this thread are never
    // stored.
    AttachRing(nullptr);
    try {
        Check(services_.ResetInput(deviceHandle_));
        UnprepareHeaders();
        Check(services_.CloseInput(deviceHandle_));
    } catch (const EMidiInputError&) {
        // The device is still there: the port stays open on it, and a later Close tries
        // again from where this one stopped.
        AttachRing(eventBuffer_);
        portState_ = misOpen;
        throw;
    }
    deviceHandle_ = 0;
    // Only the ring is freed. The record stays for the next Open.
    CircbufFree(eventBuffer_);
    eventBuffer_ = nullptr;
}

void TMidiInput::UnprepareHeaders() {
    while (!sysexHeaders_.empty()) {
        // Buffers are unprepared from the back, and each is popped only once its unprepare
        // succeeds, so a later Close resumes at the first buffer still prepared.
        Check(services_.UnprepareInputHeader(deviceHandle_, *sysexHeaders_.back()->Header));
        sysexHeaders_.pop_back();
    }
}

void TMidiInput::ChangeDevice(uint32_t id, bool openAfter) {
    // The same id returns at once, leaving the port as it is, even when it is closed and openAfter
    // is set.
    if (id == deviceId_)
        return;
    Stop();
    Close();
    SetDeviceID(id);
    if (openAfter) {
        Open();
        Start();
    }
}

uint16_t TMidiInput::GetEventCount() const {
    if (portState_ != misOpen || !eventBuffer_)
        return 0;
    // The acquire load makes the items counted here visible to this thread.
    return eventBuffer_->Filled.load(std::memory_order_acquire);
}

void TMidiInput::LendBack(MidiHeader& header) {
    try {
        Check(services_.PrepareInputHeader(deviceHandle_, header));
        Check(services_.AddInputBuffer(deviceHandle_, header));
    } catch (const EMidiInputError&) {
        // The error goes to the error route instead of being thrown, so GetMidiEvent and MidiInput
        // still return normally.
        ReportError(std::current_exception());
    }
}

std::unique_ptr<TMyMidiEvent> TMidiInput::GetMidiEvent() {
    TMidiBufferItem item{};
    // CircbufReadEvent reads the oldest item without removing it. The item is removed only after
    // it has been copied.
    if (portState_ != misOpen || !CircbufReadEvent(eventBuffer_, item))
        return nullptr;
    ++eventsTaken_;
    auto event = std::make_unique<TMyMidiEvent>();
    event->TimeStamp = item.TimeStamp;
    if (!item.SysexHeader) {
        // The message is unpacked from the low bytes upward. For example, 0x00403C90 gives status
        // 0x90, DataByte1 0x3C and DataByte2 0x40.
        event->StatusByte = static_cast<uint8_t>(item.ShortMessage);
        event->DataByte1 = static_cast<uint8_t>(item.ShortMessage >> 8);
        event->DataByte2 = static_cast<uint8_t>(item.ShortMessage >> 16);
        CircbufRemoveEvent(eventBuffer_);
        return event;
    }
    // The block is copied and its item removed before the buffer goes back, so a buffer
    // that cannot be lent again loses nothing and is never handed out twice.
    MidiHeader& header = *item.SysexHeader;
    event->StatusByte = 0xF0;
    event->SysexSize = static_cast<uint16_t>(header.bytesRecorded);
    // An empty block leaves SysexData null, and its buffer is still lent back.
    if (event->SysexSize > 0) {
        event->SysexData = std::make_unique<uint8_t[]>(event->SysexSize);
        std::memcpy(event->SysexData.get(), header.data, event->SysexSize);
    }
    CircbufRemoveEvent(eventBuffer_);
    LendBack(header);
    return event;
}

void TMidiInput::FlushQueue() {
    // Each call removes one item. Once the port closes, GetEventCount returns 0, which ends the
    // loop.
    while (GetEventCount() > 0)
        GetMidiEvent();
}

uintptr_t TMidiInput::MidiInput(uint32_t message, uintptr_t param1, uintptr_t param2) {
    switch (message) {
    case PortNotification::kEventsWaiting:
        // Nothing fires once the port is closed or the ring is already empty, for example after an
        // earlier handler drained it.
        if (OnMidiInput && portState_ == misOpen && GetEventCount() > 0)
            OnMidiInput(this);
        return 0;
    case PortNotification::kRingFull: {
        if (portState_ != misOpen)
            return 0;
        // A SysEx buffer the full ring refused goes back to the platform, or the port
        // would have one buffer fewer until it is opened again.
        auto* header = reinterpret_cast<MidiHeader*>(param2);
        // The buffer is lent back only if the serial matches this opening and the header belongs
        // to the current pool. A stale or foreign pointer is never lent.
        const bool current =
            param1 == callbackData_->OpenSerial.load(std::memory_order_relaxed) &&
            std::any_of(sysexHeaders_.begin(), sysexHeaders_.end(),
                        [header](const auto& owner) { return owner->Header == header; });
        if (header && current)
            LendBack(*header);
        // OnOverflow fires for every refused item, whether short or SysEx.
        if (OnOverflow)
            OnOverflow(this);
        return 0;
    }
    default:
        return 0;
    }
}
