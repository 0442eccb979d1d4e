#pragma once
// The MIDI ports of this program's one JACK client, and the client's process callback
// that moves their bytes.
//
// An input port hands every event the server gives it to its MidiInputDelivery, time
// stamped with the JACK frame time it arrived at. An output port sends what it is given
// in order, exactly once: messages wait in the port's ring until a period has room for
// them. A message that fits JACK's per-period buffer goes out whole in one event; a
// longer one (SysEx) is cut into events that fill the periods it spans. A message the
// ring has no room for is refused at once, never dropped later.
//
// Threads: every call runs on the main thread; Process runs on JACK's process thread.
// The process callback takes no lock and allocates nothing. It reads the open ports from
// a table that the main thread fills aside and publishes with one atomic store; the
// table it replaced is reused only once no cycle can still read it (the callback says
// when it is inside a cycle, the same hand-shake MidiInputDelivery uses). So a port is
// registered before it is published, and unregistered and freed only after it is no
// longer in the published table and the cycle that might have seen it has ended. Each
// output ring has one writer, the main thread, and one reader, the process thread.
#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

class MidiInputDelivery;
struct _jack_client;
struct _jack_port;
struct _jack_ringbuffer;

class JackMidiPorts {
public:
    // Ports open at once, each way together.
    static constexpr std::size_t kMaxPorts = 64;
    // Bytes an output port's ring holds, the messages' lengths included: room for the
    // longest message the port layer sends (65,535 bytes), twice that of JACK 2's
    // per-period buffer.
    static constexpr std::size_t kOutputRingBytes = 1 << 17;

    struct Port;

    JackMidiPorts();
    ~JackMidiPorts();
    JackMidiPorts(const JackMidiPorts&) = delete;
    JackMidiPorts& operator=(const JackMidiPorts&) = delete;

    // Sets the process callback on a client that is not active yet.
    void Serve(_jack_client* client);
    // A new port of the client, or none when JACK refuses one or the table is full. An
    // input delivers to `delivery` (which must outlive the port); an output has none.
    Port* Open(_jack_client* client, const std::string& name, MidiInputDelivery* delivery);
    // Takes the port out of the cycle, unregisters and frees it.
    void Close(_jack_client* client, Port* port);
    // Frees every port without a word to the server: the client has been closed.
    void Forget();
    // Queues one message on an output port; false when its ring has no room for it.
    bool Send(Port& port, const uint8_t* bytes, std::size_t count);
    // The port's full name on the server ("client:port").
    static std::string FullName(const Port& port);
    // Whether a connection of the port carries messages yet. JACK 2 makes one whole
    // before jack_connect returns; PipeWire makes it ready a little later, and drops what
    // a port sends before.
    static bool Linked(const Port& port);

    static int Process(uint32_t frames, void* self);

    // For the tests: from `when` on, the inputs take nothing, as those of a client that a
    // PipeWire server put into an error state; until Forget, with the client.
    void DeafFrom(std::chrono::steady_clock::time_point when) {
        deafFrom_.store(when.time_since_epoch().count(), std::memory_order_relaxed);
    }

private:
    struct Table {
        std::size_t count = 0;
        std::array<Port*, kMaxPorts> ports{};
    };

    // Publishes the table that is not in use with these ports, then waits until no cycle
    // reads the one it replaced.
    void Publish(const Table& ports);
    void Receive(Port& port, uint32_t frames);
    void Transmit(Port& port, uint32_t frames);

    std::array<Table, 2> tables_{};
    std::atomic<Table*> current_;
    std::atomic<bool> processing_ = false;
    // Read by the process thread: set before the client is activated.
    _jack_client* client_ = nullptr;
    std::array<std::unique_ptr<Port>, kMaxPorts> owned_;
    static constexpr auto kHearing = std::numeric_limits<std::chrono::steady_clock::rep>::max();
    std::atomic<std::chrono::steady_clock::rep> deafFrom_ = kHearing;
};
