/*
 * Adapts the MIDI output port and three single-shot Qt timers to the link's Wire interface. The
 * link sends through it and starts or stops timers by name, and each timer's timeout calls the
 * link's matching handler. It counts every message sent and, separately, the dump requests among
 * them.
 */
#include "synth/synth_port.h"

#include "midi/midi_output.h"
#include "platform/shell/dialogs.h"

namespace {

// F0 42 3n 04 10 F7, whatever the channel in its format byte.
bool IsDumpRequest(std::span<const uint8_t> message) {
    // Any channel nibble in the format byte matches, so requests in both SysEx forms are counted.
    return message.size() == 6 && message[0] == 0xF0 && message[1] == 0x42 &&
           (message[2] & 0xF0) == 0x30 && message[3] == 0x04 && message[4] == 0x10;
}

} // namespace

TSynthPort::TSynthPort(TMidiOutput& port_, QTimer& refetch_, Dialogs& dialogs, QObject* parent)
    : QObject(parent), port(port_), refetch(refetch_), link(*this) {
    for (QTimer* timer : {&refetch, &answer, &fetch})
        timer->setSingleShot(true);
    ConnectGuarded(dialogs, &refetch, &QTimer::timeout, this, [this] { link.RefetchDue(); });
    ConnectGuarded(dialogs, &answer, &QTimer::timeout, this, [this] { link.AnswerTimedOut(); });
    ConnectGuarded(dialogs, &fetch, &QTimer::timeout, this, [this] { link.FetchTimedOut(); });
}

bool TSynthPort::Open() const {
    return port.PortState() != mosClosed;
}

void TSynthPort::Send(std::span<const uint8_t> message) {
    ++traffic.messages;
    if (IsDumpRequest(message))
        ++traffic.requests;
    // A message starting with 0xF0 goes whole as SysEx; any other goes as a short message of up to
    // three bytes, with absent data bytes sent as 0.
    if (message.front() == 0xF0)
        port.PutLong(message.data(), static_cast<uint16_t>(message.size()));
    else
        port.PutShort(message[0], message.size() > 1 ? message[1] : 0,
                      message.size() > 2 ? message[2] : 0);
}

QTimer& TSynthPort::TimerOf(SynthLink::Timer timer) {
    switch (timer) {
    case SynthLink::Timer::Refetch:
        return refetch;
    case SynthLink::Timer::Answer:
        return answer;
    case SynthLink::Timer::Fetch:
        break;
    }
    return fetch;
}

void TSynthPort::StartTimer(SynthLink::Timer timer, int ms) {
    TimerOf(timer).start(ms);
}

void TSynthPort::StopTimer(SynthLink::Timer timer) {
    TimerOf(timer).stop();
}
