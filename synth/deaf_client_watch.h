#pragma once
// Telling that the program's MIDI client has stopped hearing. Under PipeWire 0.3 a port
// set up while another is being closed can put a JACK client into an error state in which
// it hears nothing until it is made again, and no JACK call tells of it. What shows it is
// that the synthesizer's answers stop while its ports are open: requests for its patch go
// unanswered and nothing at all comes in on any input. Pure logic, free of Qt: the window
// reads the counts at a steady tick.
#include <cstdint>

class DeafClientWatch {
public:
    // Requests that must go unanswered, and for how long after the first of them nothing
    // may be heard, before the client is taken as deaf: the panel's follower asks about
    // once a second, and a synthesizer answers within milliseconds.
    static constexpr uint64_t kRequests = 2;
    static constexpr int64_t kQuietMs = 3000;

    struct Counts {
        uint64_t requests = 0; // data save requests sent to the synthesizer so far
        uint64_t heard = 0;    // events taken on every input so far
    };

    // A tick at nowMs, with both of the synthesizer's ports open or not: whether the client
    // is to be made again now. Once it was, not again until something is heard.
    bool Deaf(Counts now, bool portsOpen, int64_t nowMs);

private:
    Counts since;             // at the last thing heard, a tick with a port closed, or renewal
    bool asked = false;       // a request went since
    int64_t firstAskedMs = 0; // the tick that saw it first
    bool renewed = false;     // the client was taken as deaf, and nothing was heard since
};
