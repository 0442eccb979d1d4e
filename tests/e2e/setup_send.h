#pragma once
// "Send Sysex to  BCR" over JACK without the controller's input, so paced, as both ends
// see it: quorvin-sim's controller answers each line, and a JACK client beside it hears
// when each line went. The end-to-end test judges the lines and their order; the
// pacing benchmark (bench/setup_send_pacing_bench.cpp) the pauses between them.
#include "e2e/shown_editor.h"
#include "sim/message_ring.h"
#include "support/sim_process.h"
#include "support/tree_paths.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// The lines the editor sends: the file's 237, and the "$store" that keeps the layout.
inline constexpr int kSetupLines = 238;
inline const std::string kSetupFile = SourcePath("assets/Quorvin.SYX");

// What the editor sends to the controller, heard by a JACK client of the test beside
// the simulated controller: the line index and frame of each message, and the frames at
// which JACK reported an xrun. JACK moves MIDI once a period, at the period's first
// frame here, so a pause between two messages is heard up to one period shorter; frames
// count periods exactly, where a clock read in the client's callback would add how late
// each callback ran.
class ControllerTap {
public:
    struct Heard {
        int index; // the BCL line's, -1 for any other message
        jack_nframes_t frame;
    };

    ControllerTap(const std::string& client, const std::string& editorPort) {
        jack_status_t status{};
        jack = jack_client_open(client.c_str(), JackNoStartServer, &status);
        if (jack == nullptr)
            return;
        port = jack_port_register(jack, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        open = port != nullptr &&
               jack_set_process_callback(jack, &ControllerTap::Process, this) == 0 &&
               jack_set_xrun_callback(jack, &ControllerTap::Xrun, this) == 0 &&
               jack_activate(jack) == 0 &&
               jack_connect(jack, editorPort.c_str(), jack_port_name(port)) == 0;
    }
    ~ControllerTap() {
        if (jack != nullptr)
            jack_client_close(jack);
    }
    ControllerTap(const ControllerTap&) = delete;
    ControllerTap& operator=(const ControllerTap&) = delete;

    bool Open() const { return open; }
    // The test's thread only.
    std::vector<Heard> Messages() {
        for (std::vector<uint8_t> bytes; arrived.Take(bytes);) {
            Heard next{};
            std::copy(bytes.begin(), bytes.end(), reinterpret_cast<uint8_t*>(&next));
            heard.push_back(next);
        }
        return heard;
    }
    std::vector<jack_nframes_t> Xruns() {
        std::lock_guard guard(lock);
        return xruns;
    }
    jack_nframes_t Period() const { return jack_get_buffer_size(jack); }
    double Milliseconds(jack_nframes_t frames) const {
        return frames * 1000.0 / jack_get_sample_rate(jack);
    }

private:
    // On JACK's process thread, which must not wait for the test's thread: what it
    // hears goes through a ring. PipeWire gives a port no buffer until it has made it
    // ready.
    static int Process(jack_nframes_t frames, void* self) {
        auto* tap = static_cast<ControllerTap*>(self);
        void* buffer = jack_port_get_buffer(tap->port, frames);
        if (buffer == nullptr)
            return 0;
        const jack_nframes_t first = jack_last_frame_time(tap->jack);
        for (uint32_t k = 0; k < jack_midi_get_event_count(buffer); ++k) {
            jack_midi_event_t event;
            if (jack_midi_event_get(&event, buffer, k) != 0)
                continue;
            // F0 00 20 32 <device> <model> 20 <index high 7 bits> <index low 7 bits> ...
            const bool line = event.size > 9 && event.buffer[0] == 0xF0 && event.buffer[6] == 0x20;
            const Heard heard{line ? event.buffer[7] << 7 | event.buffer[8] : -1,
                              first + event.time};
            tap->arrived.Put(reinterpret_cast<const uint8_t*>(&heard), sizeof heard);
        }
        return 0;
    }
    // On JACK's notification thread, a few periods after the cycle that went wrong.
    static int Xrun(void* self) {
        auto* tap = static_cast<ControllerTap*>(self);
        std::lock_guard guard(tap->lock);
        tap->xruns.push_back(jack_frame_time(tap->jack));
        return 0;
    }

    jack_client_t* jack = nullptr;
    jack_port_t* port = nullptr;
    bool open = false;
    MessageRing arrived{1 << 16};
    std::vector<Heard> heard;
    // Guards xruns, written on JACK's notification thread.
    std::mutex lock;
    std::vector<jack_nframes_t> xruns;
};

// The entries a growing record gained since it held `from`.
template <typename T> std::vector<T> Since(const std::vector<T>& all, std::size_t from) {
    return {all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end()};
}

// The BCL lines the controller answered, in order.
struct SetupAnswers {
    std::vector<int> answered;
    std::vector<std::string> refused; // the answers with an error

    // Takes a line of the simulator's if it tells of a BCL line.
    void Take(const std::string& line) {
        int index = 0;
        if (std::sscanf(line.c_str(), "BCR2000: BCL %d ", &index) != 1)
            return;
        answered.push_back(index);
        if (line.find("\": error ") != std::string::npos)
            refused.push_back(line);
    }
};

// One send of the set-up file as both ends saw it.
struct SetupSend : SetupAnswers {
    std::vector<ControllerTap::Heard> heard;      // by the tap, up to the file's last line
    std::vector<ControllerTap::Heard> patchAfter; // then: the patch shown to the controller again
    std::vector<jack_nframes_t> xruns;            // reported meanwhile

    // The first line that did not reach both ends, or that the controller refused; -1
    // when there is none.
    int FirstFault() const {
        for (int index = 0; index < kSetupLines; ++index) {
            const auto answer = std::find(answered.begin(), answered.end(), index);
            const std::string prefix = "BCR2000: BCL " + std::to_string(index) + " ";
            const bool taken = answer != answered.end() &&
                               std::none_of(refused.begin(), refused.end(), [&](const auto& line) {
                                   return line.rfind(prefix, 0) == 0;
                               });
            const bool tapped = std::any_of(heard.begin(), heard.end(),
                                            [&](const auto& h) { return h.index == index; });
            if (!taken || !tapped)
                return index;
        }
        return -1;
    }

    // Whether JACK reported an xrun within slack frames of the span from..to.
    bool XrunNear(jack_nframes_t from, jack_nframes_t to, jack_nframes_t slack) const {
        return std::any_of(xruns.begin(), xruns.end(), [&](jack_nframes_t at) {
            // Frame counts wrap: each is taken as a distance from `from`.
            const auto after = static_cast<int32_t>(at - from);
            return after >= -static_cast<int32_t>(slack) &&
                   after <= static_cast<int32_t>(to - from + slack);
        });
    }

    // Whether JACK reported an xrun near where line index went: between the lines the
    // tap heard last before it and first after it.
    bool XrunAround(int index, jack_nframes_t slack) const {
        if (heard.empty())
            return false;
        jack_nframes_t from = heard.front().frame, to = heard.back().frame;
        for (const auto& h : heard) {
            if (h.index >= 0 && h.index < index)
                from = h.frame;
            if (h.index > index) {
                to = h.frame;
                break;
            }
        }
        return XrunNear(from, to, slack);
    }
};

// Clicks "Send Sysex to  BCR" (the "Midi" tab is shown) and records the send until the
// controller answered its last line, or answered nothing for a while, and the patch
// shown after it, then dismisses the message that ends the send; none when the click
// fails or no message ends it.
std::optional<SetupSend> SendSetupFile(ShownEditor& shown, SimProcess& sim, ControllerTap& tap);
