/*
 * Turns the bytes an input driver hands over into callback calls: short messages are packed and
 * stamped, and SysEx bytes are copied into the buffers the owner lent through Add. Lent buffers
 * pass through a ring that needs no lock. started_ and delivering_ are shared with the driver's
 * thread, and ShutOutDriver uses them to keep it out while the main thread grows the ring, sets
 * the start time or takes buffers back. A buffer is prepared before Add and can be unprepared only
 * once it is back. The service calls at the end find a device's delivery by its handle and pass
 * the call to it.
 */
#include "platform/midi_services/midi_input_delivery.h"

#include <algorithm>
#include <cstring>
#include <thread>
#include <utility>

namespace {
// Room for the buffers a port lends by default; more make the queue grow.
constexpr std::size_t kFirstQueueSize = 16;
} // namespace

// Head and tail only grow, and slots are indexed modulo size_, so tail minus head is the count
// held: with size_ 16, head 3 and tail 19 the ring is full. A ring with no slots yet (size_ 0,
// before the first Grow) also refuses.
bool MidiInputDelivery::LentQueue::Push(MidiHeader* header) {
    const std::size_t tail = tail_.load(std::memory_order_relaxed);
    if (size_ == 0 || tail - head_.load(std::memory_order_acquire) == size_)
        return false;
    slots_[tail % size_] = header;
    // Published only once the slot holds the header.
    tail_.store(tail + 1, std::memory_order_release);
    return true;
}

MidiHeader* MidiInputDelivery::LentQueue::Pop() {
    const std::size_t head = head_.load(std::memory_order_relaxed);
    if (head == tail_.load(std::memory_order_acquire))
        return nullptr;
    // head_ moves on only after the slot is read, so a Push cannot overwrite it first.
    MidiHeader* header = slots_[head % size_];
    head_.store(head + 1, std::memory_order_release);
    return header;
}

void MidiInputDelivery::LentQueue::Grow() {
    // Example: 0 slots become 16, then 32, then 64.
    const std::size_t size = std::max(kFirstQueueSize, 2 * size_);
    auto slots = std::make_unique<MidiHeader*[]>(size);
    const std::size_t head = head_.load(std::memory_order_relaxed);
    const std::size_t count = tail_.load(std::memory_order_relaxed) - head;
    // Entries are copied to the front in their order, so head restarts at 0 and tail at count; the
    // driver's side must be shut out meanwhile.
    for (std::size_t i = 0; i < count; ++i)
        slots[i] = slots_[(head + i) % size_];
    slots_ = std::move(slots);
    size_ = size;
    head_.store(0, std::memory_order_relaxed);
    tail_.store(count, std::memory_order_relaxed);
}

MidiInputDelivery::MidiInputDelivery(MidiHandle handle, MidiDriverCallback callback, void* data)
    : handle_(handle), callback_(callback), data_(data) {}

uint32_t MidiInputDelivery::Prepare(MidiHeader& header) {
    // A buffer with nowhere to write could never take SysEx bytes.
    if (header.data == nullptr || header.bufferLength == 0)
        return MidiResult::kInvalidParameter;
    header.flags |= MidiHeaderFlag::kPrepared;
    return MidiResult::kOk;
}

uint32_t MidiInputDelivery::Unprepare(MidiHeader& header) {
    if (header.flags & MidiHeaderFlag::kInQueue)
        return MidiResult::kStillPlaying;
    header.flags &= ~MidiHeaderFlag::kPrepared;
    return MidiResult::kOk;
}

uint32_t MidiInputDelivery::Add(MidiHeader& header) {
    const uint32_t flags = header.flags;
    if (!(flags & MidiHeaderFlag::kPrepared))
        return MidiResult::kUnprepared;
    if (flags & MidiHeaderFlag::kInQueue)
        return MidiResult::kStillPlaying;
    header.flags = (flags & ~MidiHeaderFlag::kDone) | MidiHeaderFlag::kInQueue;
    header.bytesRecorded = 0;
    // Counted before the push, so the driver's thread, which may pop and hand back this buffer at
    // once, never takes the count below zero.
    lentCount_.fetch_add(1, std::memory_order_relaxed);
    if (!lent_.Push(&header)) {
        // The queue is full: it grows while the driver's side is shut out, and only here,
        // so the driver's thread never allocates.
        const bool started = ShutOutDriver();
        lent_.Grow();
        // Grow leaves at least 16 slots and twice the number that were full, so this push finds
        // room.
        lent_.Push(&header);
        // Puts back the state ShutOutDriver found, so growing neither stops nor starts input.
        started_.store(started, std::memory_order_seq_cst);
    }
    return MidiResult::kOk;
}

bool MidiInputDelivery::ShutOutDriver() {
    // Paired with Deliver, which says it is delivering before it looks whether it may:
    // either it sees the stop, or this sees it delivering and waits for it to end.
    const bool started = started_.exchange(false, std::memory_order_seq_cst);
    while (delivering_.load(std::memory_order_seq_cst))
        std::this_thread::yield();
    return started;
}

void MidiInputDelivery::Start() {
    // A second Start keeps the first start time.
    if (started_.load(std::memory_order_seq_cst))
        return;
    // Waits for any delivery still under way before startTime_ is written.
    ShutOutDriver();
    startTime_ = std::chrono::steady_clock::now();
    // Stored after startTime_, so a delivery that sees started_ also sees the new time.
    started_.store(true, std::memory_order_seq_cst);
}

void MidiInputDelivery::Stop() {
    ShutOutDriver();
}

void MidiInputDelivery::Reset() {
    ShutOutDriver();
    // The driver's side stays out until the next Start: its buffers are taken here.
    inSysex_ = false;
    // The buffer being filled goes back first with the bytes it holds, then the rest of the ring
    // in the order added, all stamped 0.
    if (filling_ != nullptr)
        HandBack(std::exchange(filling_, nullptr), 0);
    while (MidiHeader* header = lent_.Pop())
        HandBack(header, 0);
}

bool MidiInputDelivery::HasBuffers() const {
    return lentCount_.load(std::memory_order_acquire) > 0;
}

uint32_t MidiInputDelivery::Stamp(std::chrono::steady_clock::time_point at) const {
    // Example: started at T and received at T + 1500 ms gives 1500; a time stamped before the
    // start gives 0.
    if (at <= startTime_)
        return 0;
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(at - startTime_).count());
}

void MidiInputDelivery::HandBack(MidiHeader* header, uint32_t stamp) {
    // kInQueue is cleared and kDone set before the callback runs, so that the owner may unprepare
    // the buffer from then on.
    header->flags = (header->flags & ~MidiHeaderFlag::kInQueue) | MidiHeaderFlag::kDone;
    // Release pairs with the acquire in HasBuffers.
    lentCount_.fetch_sub(1, std::memory_order_release);
    callback_(handle_, MidiCallbackMessage::kInputLongData, data_,
              reinterpret_cast<uintptr_t>(header), stamp);
}

void MidiInputDelivery::Deliver(const uint8_t* bytes, std::size_t count) {
    Deliver(bytes, count, std::chrono::steady_clock::now());
}

void MidiInputDelivery::Deliver(const uint8_t* bytes, std::size_t count,
                                std::chrono::steady_clock::time_point received) {
    // An empty message has no status byte to look at.
    if (count == 0)
        return;
    // Set before started_ is read, while ShutOutDriver clears started_ before reading this, so at
    // least one of the two sees the other.
    delivering_.store(true, std::memory_order_seq_cst);
    if (started_.load(std::memory_order_seq_cst)) {
        const uint32_t stamp = Stamp(received);
        const uint8_t status = bytes[0];
        // A block begins with 0xF0, and data bytes continue it while it is open; any other status
        // byte starts a short message.
        if (status == 0xF0 || (inSysex_ && status < 0x80)) {
            DeliverSysex(bytes, count, stamp);
        } else {
            // Example: bytes 0x90 0x3C 0x64 pack to 0x643C90, the first byte lowest; bytes past
            // the third are not packed.
            uint32_t packed = 0;
            const std::size_t length = std::min<std::size_t>(count, 3);
            for (std::size_t i = 0; i < length; ++i)
                packed |= static_cast<uint32_t>(bytes[i]) << (8 * i);
            callback_(handle_, MidiCallbackMessage::kInputData, data_, packed, stamp);
        }
    }
    delivering_.store(false, std::memory_order_seq_cst);
}

void MidiInputDelivery::DeliverSysex(const uint8_t* bytes, std::size_t count, uint32_t stamp) {
    // A part not ending in 0xF7 leaves the block open for the data bytes of the next Deliver.
    inSysex_ = bytes[count - 1] != 0xF7;
    while (count > 0) {
        if (filling_ == nullptr)
            filling_ = lent_.Pop();
        // With no buffer lent the rest has nowhere to go and is dropped, as a driver does.
        if (filling_ == nullptr)
            return;
        MidiHeader& header = *filling_;
        const std::size_t room = header.bufferLength - header.bytesRecorded;
        const std::size_t part = std::min(room, count);
        std::memcpy(header.data + header.bytesRecorded, bytes, part);
        header.bytesRecorded += static_cast<uint32_t>(part);
        bytes += part;
        count -= part;
        // Example: a 10-byte block ending in 0xF7, with 4-byte buffers, hands back two full
        // buffers and a third holding 2 bytes; a part that leaves the block open keeps its last
        // buffer filling.
        if (header.bytesRecorded == header.bufferLength || (count == 0 && !inSysex_))
            HandBack(std::exchange(filling_, nullptr), stamp);
    }
}

template <typename Call>
uint32_t DeliveringMidiServices::Forward(InputCall kind, MidiHandle handle, Call call) {
    // Admit can turn a call away before the handle is looked up.
    if (const uint32_t admitted = Admit(kind); admitted != MidiResult::kOk)
        return admitted;
    MidiInputDelivery* delivery = DeliveryOf(handle);
    return delivery ? call(*delivery) : MidiResult::kInvalidHandle;
}

uint32_t DeliveringMidiServices::PrepareInputHeader(MidiHandle handle, MidiHeader& header) {
    return Forward(InputCall::Prepare, handle,
                   [&](MidiInputDelivery& d) { return d.Prepare(header); });
}

uint32_t DeliveringMidiServices::UnprepareInputHeader(MidiHandle handle, MidiHeader& header) {
    return Forward(InputCall::Unprepare, handle,
                   [&](MidiInputDelivery& d) { return d.Unprepare(header); });
}

uint32_t DeliveringMidiServices::AddInputBuffer(MidiHandle handle, MidiHeader& header) {
    return Forward(InputCall::Add, handle, [&](MidiInputDelivery& d) { return d.Add(header); });
}

uint32_t DeliveringMidiServices::StartInput(MidiHandle handle) {
    return Forward(InputCall::Start, handle, [](MidiInputDelivery& d) {
        d.Start();
        return MidiResult::kOk;
    });
}

uint32_t DeliveringMidiServices::StopInput(MidiHandle handle) {
    return Forward(InputCall::Stop, handle, [](MidiInputDelivery& d) {
        d.Stop();
        return MidiResult::kOk;
    });
}

uint32_t DeliveringMidiServices::ResetInput(MidiHandle handle) {
    return Forward(InputCall::Reset, handle, [](MidiInputDelivery& d) {
        d.Reset();
        return MidiResult::kOk;
    });
}
