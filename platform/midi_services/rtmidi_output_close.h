#pragma once
// Letting a JACK output of RtMidi go without a crash, for the programs that still send
// through one: quorvin-sim and the far ends of the tests (the editor has JACK ports of
// its own). RtMidi 5.0 frees an output's ring
// buffer before it closes the output's client, and the client's process callback, when
// its cycle began while the port was being unregistered, then reads freed memory: a
// program crashed now and then as it let an output go. The port is closed first, and
// the object goes only when that cycle has long ended; a period of the server is a few
// milliseconds.
#include <rtmidi/RtMidi.h>

#include <chrono>
#include <memory>
#include <thread>

inline constexpr auto kJackOutputCloseWait = std::chrono::milliseconds(50);

// Closes the output; a JACK one is then given the time its last cycle needs. Safe to
// destroy afterwards.
inline void CloseRtMidiOutput(RtMidiOut& out) {
    out.closePort();
    if (out.getCurrentApi() == RtMidi::UNIX_JACK)
        std::this_thread::sleep_for(kJackOutputCloseWait);
}

struct RtMidiOutputCloser {
    void operator()(RtMidiOut* out) const {
        CloseRtMidiOutput(*out);
        delete out;
    }
};
// An RtMidi output that is closed safely before it is destroyed.
using RtMidiOutputPtr = std::unique_ptr<RtMidiOut, RtMidiOutputCloser>;
