// An input device's delivery driven by a script of operations read from the input:
// messages and parts of SysEx blocks of any bytes, buffers of any size lent and lent
// again, start, stop and reset. Checked on every hand-over: buffers come back in the
// order they were lent, never fuller than their length, each once; short messages only
// while started, packed from the bytes delivered; and the bytes recorded in the buffers
// are the delivered bytes in their order, with nothing made up.
#include "fuzz/fuzz_check.h"
#include "platform/midi_services/midi_input_delivery.h"

#include <deque>
#include <memory>
#include <vector>

namespace {

struct Buffer {
    std::unique_ptr<uint8_t[]> bytes; // exactly bufferLength, so a write past it is caught
    MidiHeader header;
};

struct Harness {
    std::vector<std::unique_ptr<Buffer>> buffers;
    std::deque<MidiHeader*> lent;
    std::vector<MidiHeader*> handedBack;
    std::vector<uint8_t> delivered; // every byte given to Deliver, in order
    std::size_t matched = 0;        // how far the recorded bytes follow delivered
    const uint8_t* message = nullptr;
    std::size_t messageSize = 0;
    bool started = false;
};

void Callback(MidiHandle, uint32_t kind, void* data, uintptr_t param1, uintptr_t) {
    auto& h = *static_cast<Harness*>(data);
    if (kind == MidiCallbackMessage::kInputData) {
        FUZZ_CHECK(h.started && h.message != nullptr && h.message[0] != 0xF0);
        uint32_t packed = 0;
        for (std::size_t i = 0; i < h.messageSize && i < 3; ++i)
            packed |= uint32_t(h.message[i]) << (8 * i);
        FUZZ_CHECK(param1 == packed);
        return;
    }
    FUZZ_CHECK(kind == MidiCallbackMessage::kInputLongData);
    auto* header = reinterpret_cast<MidiHeader*>(param1);
    FUZZ_CHECK(!h.lent.empty() && h.lent.front() == header);
    h.lent.pop_front();
    FUZZ_CHECK(header->bytesRecorded <= header->bufferLength);
    FUZZ_CHECK((header->flags & MidiHeaderFlag::kDone) &&
               !(header->flags & MidiHeaderFlag::kInQueue));
    for (uint32_t i = 0; i < header->bytesRecorded; ++i) {
        while (h.matched < h.delivered.size() && h.delivered[h.matched] != header->data[i])
            ++h.matched;
        FUZZ_CHECK(h.matched < h.delivered.size());
        ++h.matched;
    }
    h.handedBack.push_back(header);
}

void Lend(Harness& h, MidiInputDelivery& delivery, MidiHeader& header) {
    FUZZ_CHECK(delivery.Add(header) == MidiResult::kOk);
    h.lent.push_back(&header);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    Harness h;
    MidiInputDelivery delivery(1, &Callback, &h);
    std::size_t at = 0;
    const auto next = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
    while (at < size) {
        const uint8_t op = next();
        switch (op % 8) {
        case 0: // a buffer of 1-256 bytes
            if (h.buffers.size() < 32) {
                auto buffer = std::make_unique<Buffer>();
                const uint32_t length = uint32_t(next()) + 1;
                buffer->bytes = std::make_unique<uint8_t[]>(length);
                buffer->header.data = buffer->bytes.get();
                buffer->header.bufferLength = length;
                FUZZ_CHECK(delivery.Prepare(buffer->header) == MidiResult::kOk);
                Lend(h, delivery, buffer->header);
                h.buffers.push_back(std::move(buffer));
            }
            break;
        case 1: // every buffer handed back is lent again
            for (MidiHeader* header : h.handedBack)
                Lend(h, delivery, *header);
            h.handedBack.clear();
            break;
        case 2:
            delivery.Start();
            h.started = true;
            break;
        case 3:
            delivery.Stop();
            h.started = false;
            break;
        case 4:
            delivery.Reset();
            h.started = false;
            FUZZ_CHECK(h.lent.empty() && !delivery.HasBuffers());
            break;
        default: { // a message or part of a block: up to 255 bytes, or up to 4095
            std::size_t count = next();
            if (op & 0x80)
                count = count << 4 | next() >> 4;
            count = std::min(count, size - at);
            h.message = data + at;
            h.messageSize = count;
            if (h.started)
                h.delivered.insert(h.delivered.end(), data + at, data + at + count);
            delivery.Deliver(data + at, count);
            h.message = nullptr;
            at += count;
            break;
        }
        }
    }
    delivery.Reset();
    FUZZ_CHECK(h.lent.empty());
    return 0;
}
