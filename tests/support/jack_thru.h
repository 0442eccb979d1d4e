#pragma once
// A MIDI thru on the test's JACK server: one client whose sink "in" passes every event it
// gets, unchanged and in the same period, out of its source "out", as a merger or an
// interface's thru does. Whatever is sent to it comes back: no instrument answers there.
#include <jack/jack.h>
#include <jack/midiport.h>

#include <string>

class JackThru {
public:
    explicit JackThru(const std::string& name) {
        client_ = jack_client_open(name.c_str(), JackNoStartServer, nullptr);
        if (client_ == nullptr)
            return;
        in_ = jack_port_register(client_, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        out_ = jack_port_register(client_, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        jack_set_process_callback(client_, &JackThru::Process, this);
        active_ = in_ != nullptr && out_ != nullptr && jack_activate(client_) == 0;
    }
    ~JackThru() {
        if (client_ != nullptr)
            jack_client_close(client_);
    }
    JackThru(const JackThru&) = delete;
    JackThru& operator=(const JackThru&) = delete;

    bool Active() const { return active_; }
    std::string Source() const { return jack_port_name(out_); }
    std::string Sink() const { return jack_port_name(in_); }
    // Connects two ports of any clients (full names), as a patchbay would.
    bool Route(const std::string& from, const std::string& to) {
        return jack_connect(client_, from.c_str(), to.c_str()) == 0;
    }

private:
    static int Process(jack_nframes_t frames, void* self) {
        auto* thru = static_cast<JackThru*>(self);
        void* in = jack_port_get_buffer(thru->in_, frames);
        void* out = jack_port_get_buffer(thru->out_, frames);
        // PipeWire gives a port no buffer until it has made it ready: what arrives at the
        // input meanwhile has nowhere to go.
        if (in == nullptr || out == nullptr)
            return 0;
        jack_midi_clear_buffer(out);
        const uint32_t events = jack_midi_get_event_count(in);
        for (uint32_t i = 0; i < events; ++i) {
            jack_midi_event_t event;
            if (jack_midi_event_get(&event, in, i) == 0)
                jack_midi_event_write(out, event.time, event.buffer, event.size);
        }
        return 0;
    }

    jack_client_t* client_ = nullptr;
    jack_port_t* in_ = nullptr;
    jack_port_t* out_ = nullptr;
    bool active_ = false;
};
