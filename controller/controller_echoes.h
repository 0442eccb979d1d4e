#pragma once
// The editor's own messages coming back on the controller's input. A controller in mode
// S-3 passes everything it receives at MIDI IN straight to MIDI OUT A, and an interface's
// soft thru or a routing mistake does the same: then every value the editor sends the
// controller arrives again as if the controller had sent it. Answered, each would go to
// the synthesizer and back to the controller, and round again without end.
//
// A message from the controller equal to one the editor sent it within a round trip, and
// not yet come back, is that message returning. A loop returns what it is given in the
// order given, so the messages sent before it that have not come back are not coming.
// Several messages in a row coming back show a loop; several in a row that do not show it
// is gone. A message returning is not answered when the port is known to loop, or when
// the editor holds its value: a turn that happens to equal it then changes nothing. Nor
// is a parameter's value while a newer one for its control is still on its way (through
// a loop slower than the editor's sending the older values come back first): the caller
// sends the editor's value again once the control is still, for a turn taken for a
// return. Otherwise, before a loop shows, one with another value may be a turn or a press
// that crossed the editor's value, and is answered as the controller's own.
//
// Pure, free of Qt; the caller gives the time.
#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <utility>

class ControllerEchoes {
public:
    using Message = std::array<uint8_t, 3>; // status, data 1, data 2

    // Longer than a message takes to the controller and back on a loaded machine, or
    // through a DIN cable behind a whole patch's 35 messages.
    static constexpr int64_t kReturnMs = 300;
    // Messages in a row returned (or not) that show a loop there (or gone).
    static constexpr int kLoopEvidence = 3;
    // More than a whole patch's messages waiting: the oldest are taken as lost.
    static constexpr std::size_t kMostWaiting = 256;

    // The editor put message on the controller's output.
    void Sent(const Message& message, int64_t nowMs);
    // A message came from the controller: true when it is one of the editor's own
    // returning, not to be answered. holds: whether the editor holds its value for its
    // control, where the caller can tell; otherwise the last value sent for the control
    // stands for it.
    bool Returned(const Message& message, int64_t nowMs, std::optional<bool> holds = {});
    // Forgets the messages sent before nowMs - kReturnMs: they are not coming back.
    void Expire(int64_t nowMs);
    // The controller's port returns what the editor sends it.
    bool Looped() const { return looped; }

private:
    struct Waiting {
        Message message;
        int64_t sentMs;
    };
    void Lost();
    void Back();

    std::deque<Waiting> waiting;
    // The last data byte sent with each status and first data byte.
    std::map<std::pair<uint8_t, uint8_t>, uint8_t> lastSent;
    int returnedInRow = 0;
    int lostInRow = 0;
    bool looped = false;
};
