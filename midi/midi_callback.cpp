/*
 * Allocates the record each port hands to the MIDI services, and runs the driver callback that
 * reads it. The record is built in a shared locked block and keeps that block's handle, so the
 * free call can return it. For input, the callback drops messages according to the record's flags,
 * puts one item into the record's ring and posts one notice to the record's window. For output, it
 * forwards each done notice together with its header.
 */
#include "midi/midi_callback.h"

#include "platform/notify/notify_window.h"

#include <new>

TPortCallbackData* TPortCallbackDataAlloc() {
    TBlockHandle block = 0;
    void* memory = GlobalSharedLockedAlloc(sizeof(TPortCallbackData), block);
    if (!memory)
        return nullptr;
    // Placement new builds the record inside the block. The braces value-initialise it, so every
    // flag and counter starts at zero and the ring and window pointers start null. The handle is
    // stored afterwards so that free can find the block again.
    auto* data = new (memory) TPortCallbackData{};
    data->Block = block;
    return data;
}

void TPortCallbackDataFree(TPortCallbackData* data) {
    if (!data)
        return;
    // The handle is read before the destructor runs, because the record itself is where the handle
    // is kept.
    const TBlockHandle block = data->Block;
    data->~TPortCallbackData();
    GlobalSharedLockedFree(block, data);
}

void midiHandler(MidiHandle, uint32_t message, void* data, uintptr_t param1, uintptr_t param2) {
    auto* port = static_cast<TPortCallbackData*>(data);
    switch (message) {
    case MidiCallbackMessage::kInputData:
    case MidiCallbackMessage::kInputLongData:
    case MidiCallbackMessage::kInputLongError: {
        if (!port)
            return;
        // The whole parameter is compared, so only the one-byte messages match.
        if (param1 == 0xF8 && port->DropTimingClock.load(std::memory_order_relaxed))
            return;
        if (param1 == 0xFE && port->DropActiveSensing.load(std::memory_order_relaxed))
            return;
        if (message == MidiCallbackMessage::kInputData &&
            port->SysexOnly.load(std::memory_order_relaxed))
            return;
        // The acquire load pairs with the release store in TMidiInput::AttachRing. A null ring
        // means the port is closing, or the record belongs to an output port, and the message is
        // dropped.
        TCircularBuffer* ring = port->Buffer.load(std::memory_order_acquire);
        if (!ring)
            return;
        TMidiBufferItem item{};
        // Only the low 32 bits of param2 are kept as the timestamp.
        item.TimeStamp = static_cast<uint32_t>(param2);
        if (message == MidiCallbackMessage::kInputData) {
            item.ShortMessage = static_cast<uint32_t>(param1);
            item.SysexHeader = nullptr;
        } else {
            item.ShortMessage = 0;
            // For long data and long errors, param1 is the header of a lent SysEx buffer. The
            // reader tells the two kinds apart by whether SysexHeader is non-null.
            item.SysexHeader = reinterpret_cast<MidiHeader*>(param1);
        }
        // Without a window nothing could announce the item, so the item is not stored either.
        if (!port->Window)
            return;
        if (CircbufPutEvent(ring, item))
            port->Window->Post(PortNotification::kEventsWaiting, 0, 0);
        else
            // A refused SysEx buffer travels with the notice, so the port can lend it
            // again instead of losing it until the next Open.
            port->Window->Post(PortNotification::kRingFull,
                               port->OpenSerial.load(std::memory_order_relaxed),
                               reinterpret_cast<uintptr_t>(item.SysexHeader));
        return;
    }
    case MidiCallbackMessage::kOutputDone:
        // The header in param1 travels as the notice's second parameter, which is where
        // TMidiOutput::MidiOutput reads it.
        if (port && port->Window)
            port->Window->Post(PortNotification::kOutputDone, 0, param1);
        return;
    default:
        return;
    }
}
