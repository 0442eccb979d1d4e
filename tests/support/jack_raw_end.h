#pragma once
// The far end of a JACK test written on libjack alone, for what RtMidi's JACK ports
// cannot carry: messages longer than its ring. One client with a sink "in", which keeps
// every byte it receives and counts its events, and a source "out", which sends the
// parts it is given, each as one event in a period of its own.
#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class RawJackEnd {
public:
    static constexpr std::size_t kMaxReceived = 1 << 20;

    explicit RawJackEnd(const std::string& name) : received_(kMaxReceived) {
        client_ = jack_client_open(name.c_str(), JackNoStartServer, nullptr);
        if (client_ == nullptr)
            return;
        in_ = jack_port_register(client_, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        out_ = jack_port_register(client_, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        jack_set_process_callback(client_, &RawJackEnd::Process, this);
        active_ = in_ != nullptr && out_ != nullptr && jack_activate(client_) == 0;
    }
    ~RawJackEnd() {
        if (client_ != nullptr)
            jack_client_close(client_);
    }
    RawJackEnd(const RawJackEnd&) = delete;
    RawJackEnd& operator=(const RawJackEnd&) = delete;

    bool Active() const { return active_; }
    std::string Source() const { return jack_port_name(out_); }
    std::string Sink() const { return jack_port_name(in_); }
    // Sends the parts, one a period; the parts of an earlier call must have gone.
    void Send(std::vector<std::vector<uint8_t>> parts) {
        parts_ = std::move(parts);
        next_.store(0, std::memory_order_release);
        sending_.store(true, std::memory_order_release);
    }
    bool Sent() const { return !sending_.load(std::memory_order_acquire); }
    std::vector<uint8_t> Received() const {
        const std::size_t count = count_.load(std::memory_order_acquire);
        return {received_.begin(), received_.begin() + static_cast<std::ptrdiff_t>(count)};
    }
    std::size_t Events() const { return events_.load(std::memory_order_acquire); }

private:
    // PipeWire gives a port no buffer until it has made it ready.
    static int Process(jack_nframes_t frames, void* self) {
        auto* end = static_cast<RawJackEnd*>(self);
        if (void* in = jack_port_get_buffer(end->in_, frames); in != nullptr)
            end->Take(in);
        if (void* out = jack_port_get_buffer(end->out_, frames); out != nullptr)
            end->Give(out);
        return 0;
    }

    void Take(void* in) {
        const uint32_t events = jack_midi_get_event_count(in);
        std::size_t count = count_.load(std::memory_order_relaxed);
        for (uint32_t i = 0; i < events; ++i) {
            jack_midi_event_t event;
            if (jack_midi_event_get(&event, in, i) != 0)
                continue;
            const std::size_t part = std::min(event.size, kMaxReceived - count);
            std::copy(event.buffer, event.buffer + part, received_.begin() + count);
            count += part;
        }
        count_.store(count, std::memory_order_release);
        events_.fetch_add(events, std::memory_order_release);
    }

    void Give(void* out) {
        jack_midi_clear_buffer(out);
        if (!sending_.load(std::memory_order_acquire))
            return;
        const std::size_t next = next_.load(std::memory_order_relaxed);
        const std::vector<uint8_t>& part = parts_[next];
        if (jack_midi_event_write(out, 0, part.data(), part.size()) == 0) {
            next_.store(next + 1, std::memory_order_relaxed);
            if (next + 1 == parts_.size())
                sending_.store(false, std::memory_order_release);
        }
    }

    jack_client_t* client_ = nullptr;
    jack_port_t* in_ = nullptr;
    jack_port_t* out_ = nullptr;
    bool active_ = false;
    std::vector<uint8_t> received_;
    std::atomic<std::size_t> count_ = 0;
    std::atomic<std::size_t> events_ = 0;
    std::vector<std::vector<uint8_t>> parts_;
    std::atomic<std::size_t> next_ = 0;
    std::atomic<bool> sending_ = false;
};
