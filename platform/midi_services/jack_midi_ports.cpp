#include "platform/midi_services/jack_midi_ports.h"

#include "platform/midi_services/midi_input_delivery.h"

#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

// What an event of `size` bytes takes of a period's buffer once PipeWire's JACK library
// has turned the period's events into its own sequence (a header of 16 bytes, the bytes
// padded to 8); the sequence's own header fits within what the buffer keeps back. An
// event that fits the JACK buffer may not fit that sequence, and a sequence that
// overflows loses the whole period, so a period takes no more than both hold. Under
// JACK 2 this costs room only: fewer short messages go in one period.
constexpr std::size_t kEventCostHeader = 16;
constexpr std::size_t EventCost(std::size_t size) {
    return kEventCostHeader + ((size + 7) & ~std::size_t{7});
}
// The most bytes one event may carry within `budget`.
constexpr std::size_t RoomWithin(std::size_t budget) {
    return budget < kEventCostHeader ? 0 : (budget - kEventCostHeader) & ~std::size_t{7};
}

} // namespace

struct JackMidiPorts::Port {
    jack_port_t* port = nullptr;
    // An input's delivery; none for an output.
    MidiInputDelivery* delivery = nullptr;
    // An output's messages, each its length (uint32_t) and its bytes.
    jack_ringbuffer_t* ring = nullptr;
    // The process thread's own: bytes of the message under way still in the ring, and
    // whether a part of it has gone already.
    std::size_t pending = 0;
    bool split = false;

    ~Port() {
        if (ring != nullptr)
            jack_ringbuffer_free(ring);
    }
};

JackMidiPorts::JackMidiPorts() : current_(&tables_[0]) {}

JackMidiPorts::~JackMidiPorts() = default;

void JackMidiPorts::Serve(jack_client_t* client) {
    client_ = client;
    jack_set_process_callback(client, &JackMidiPorts::Process, this);
}

void JackMidiPorts::Publish(const Table& ports) {
    Table* next =
        current_.load(std::memory_order_relaxed) == &tables_[0] ? &tables_[1] : &tables_[0];
    *next = ports;
    current_.store(next, std::memory_order_seq_cst);
    // Paired with Process, which says it is inside a cycle before it reads the table:
    // either that cycle reads the new table, or this sees it running and waits it out.
    while (processing_.load(std::memory_order_seq_cst))
        std::this_thread::yield();
}

JackMidiPorts::Port* JackMidiPorts::Open(jack_client_t* client, const std::string& name,
                                         MidiInputDelivery* delivery) {
    std::size_t slot = 0;
    while (slot < kMaxPorts && owned_[slot])
        ++slot;
    if (slot == kMaxPorts)
        return nullptr;
    auto port = std::make_unique<Port>();
    port->delivery = delivery;
    if (delivery == nullptr) {
        port->ring = jack_ringbuffer_create(kOutputRingBytes);
        if (port->ring == nullptr)
            return nullptr;
        jack_ringbuffer_mlock(port->ring);
    }
    port->port = jack_port_register(client, name.c_str(), JACK_DEFAULT_MIDI_TYPE,
                                    delivery != nullptr ? JackPortIsInput : JackPortIsOutput, 0);
    if (port->port == nullptr)
        return nullptr;
    Table ports = *current_.load(std::memory_order_relaxed);
    ports.ports[ports.count++] = port.get();
    Publish(ports);
    owned_[slot] = std::move(port);
    return owned_[slot].get();
}

void JackMidiPorts::Close(jack_client_t* client, Port* port) {
    Table ports;
    for (std::size_t i = 0; i < current_.load(std::memory_order_relaxed)->count; ++i)
        if (Port* kept = current_.load(std::memory_order_relaxed)->ports[i]; kept != port)
            ports.ports[ports.count++] = kept;
    Publish(ports);
    jack_port_unregister(client, port->port);
    for (std::unique_ptr<Port>& owned : owned_)
        if (owned.get() == port)
            owned.reset();
}

void JackMidiPorts::Forget() {
    Publish(Table{});
    deafFrom_.store(kHearing, std::memory_order_relaxed);
    for (std::unique_ptr<Port>& owned : owned_)
        owned.reset();
    client_ = nullptr;
}

bool JackMidiPorts::Send(Port& port, const uint8_t* bytes, std::size_t count) {
    const auto length = static_cast<uint32_t>(count);
    if (count == 0 || jack_ringbuffer_write_space(port.ring) < sizeof length + count)
        return false;
    // Written through the ring's vector and published with one advance, so the process
    // thread never sees a length without its bytes.
    jack_ringbuffer_data_t room[2];
    jack_ringbuffer_get_write_vector(port.ring, room);
    std::size_t part = 0, at = 0;
    const auto put = [&](const void* from, std::size_t size) {
        const auto* source = static_cast<const char*>(from);
        while (size > 0) {
            if (at == room[part].len) {
                ++part;
                at = 0;
            }
            const std::size_t step = std::min(size, room[part].len - at);
            std::copy(source, source + step, room[part].buf + at);
            at += step;
            source += step;
            size -= step;
        }
    };
    put(&length, sizeof length);
    put(bytes, count);
    jack_ringbuffer_write_advance(port.ring, sizeof length + count);
    return true;
}

std::string JackMidiPorts::FullName(const Port& port) {
    return jack_port_name(port.port);
}

bool JackMidiPorts::Linked(const Port& port) {
    return jack_port_connected(port.port) > 0;
}

int JackMidiPorts::Process(jack_nframes_t frames, void* self) {
    auto* ports = static_cast<JackMidiPorts*>(self);
    ports->processing_.store(true, std::memory_order_seq_cst);
    const Table& table = *ports->current_.load(std::memory_order_seq_cst);
    for (std::size_t i = 0; i < table.count; ++i) {
        Port& port = *table.ports[i];
        if (port.delivery != nullptr)
            ports->Receive(port, frames);
        else
            ports->Transmit(port, frames);
    }
    ports->processing_.store(false, std::memory_order_seq_cst);
    return 0;
}

// A port PipeWire has not made ready yet has no buffer in the cycle.
void JackMidiPorts::Receive(Port& port, jack_nframes_t frames) {
    if (const auto deaf = deafFrom_.load(std::memory_order_relaxed);
        deaf != kHearing && std::chrono::steady_clock::now().time_since_epoch().count() >= deaf)
        return;
    void* buffer = jack_port_get_buffer(port.port, frames);
    if (buffer == nullptr)
        return;
    const jack_nframes_t start = jack_last_frame_time(client_);
    const uint32_t count = jack_midi_get_event_count(buffer);
    for (uint32_t i = 0; i < count; ++i) {
        jack_midi_event_t event;
        if (jack_midi_event_get(&event, buffer, i) != 0)
            continue;
        // JACK's clock is the system's monotonic one, as the steady clock is.
        const std::chrono::steady_clock::time_point at{
            std::chrono::microseconds(jack_frames_to_time(client_, start + event.time))};
        port.delivery->Deliver(event.buffer, event.size, at);
    }
}

void JackMidiPorts::Transmit(Port& port, jack_nframes_t frames) {
    void* buffer = jack_port_get_buffer(port.port, frames);
    if (buffer == nullptr)
        return;
    jack_midi_clear_buffer(buffer);
    // What the period's buffer holds, and the most one event can carry in a period of
    // its own.
    std::size_t budget = jack_midi_max_event_size(buffer);
    const std::size_t whole = RoomWithin(budget);
    for (;;) {
        if (port.pending == 0) {
            uint32_t length = 0;
            if (jack_ringbuffer_read_space(port.ring) < sizeof length)
                return;
            jack_ringbuffer_read(port.ring, reinterpret_cast<char*>(&length), sizeof length);
            port.pending = length;
            port.split = false;
        }
        const std::size_t room = std::min(jack_midi_max_event_size(buffer), RoomWithin(budget));
        std::size_t part = port.pending;
        if (part > room) {
            // A message that fits a period whole waits for the next one; a longer one
            // (or its rest) fills this one.
            if ((!port.split && part <= whole) || room == 0)
                return;
            part = room;
        }
        jack_midi_data_t* event = jack_midi_event_reserve(buffer, 0, part);
        if (event == nullptr)
            return;
        budget -= EventCost(part);
        jack_ringbuffer_read(port.ring, reinterpret_cast<char*>(event), part);
        port.pending -= part;
        port.split = port.pending > 0;
    }
}
