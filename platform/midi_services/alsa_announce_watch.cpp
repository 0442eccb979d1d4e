/*
 * Listens to the ALSA sequencer's system announce port through a non-blocking client of its own
 * and turns each event read into an AnnounceStep. The constructor opens the client, creates a
 * hidden writable port, subscribes it to the announce port and starts thread_ on the client's poll
 * descriptors. If any of that fails, it leaves sequencer_ null. On each wake, ReadNews drains the
 * waiting events, marks watched ports that exited and sends one notice for the batch.
 */
#include "platform/midi_services/alsa_announce_watch.h"

#include <alsa/asoundlib.h>
#include <poll.h>

#include <cerrno>
#include <vector>

namespace {
// Packs client:port into one key with the port in the low 8 bits: client 20, port 1 gives 20*256 +
// 1 + 1 = 5122.
uintptr_t Key(int client, int port) {
    // Never 0, which marks a free slot.
    return (static_cast<uintptr_t>(client) << 8 | static_cast<uintptr_t>(port)) + 1;
}
} // namespace

AlsaAnnounceWatch::AlsaAnnounceWatch(const std::string& clientName, DeviceChangeNotice& notice)
    : notice_(notice) {
    // Non-blocking, so the read in ReadNews returns an error instead of waiting once no event is
    // left.
    if (snd_seq_open(&sequencer_, "default", SND_SEQ_OPEN_INPUT, SND_SEQ_NONBLOCK) < 0) {
        sequencer_ = nullptr;
        return;
    }
    snd_seq_set_client_name(sequencer_, clientName.c_str());
    // Written to by the announce port alone: without the right to subscribe it is never
    // listed as anyone's device, this program's included.
    const int port = snd_seq_create_simple_port(sequencer_, "announce",
                                                SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_NO_EXPORT,
                                                SND_SEQ_PORT_TYPE_APPLICATION);
    std::vector<pollfd> waits(
        static_cast<std::size_t>(snd_seq_poll_descriptors_count(sequencer_, POLLIN)));
    snd_seq_poll_descriptors(sequencer_, waits.data(), static_cast<unsigned>(waits.size()), POLLIN);
    std::vector<int> descriptors;
    for (const pollfd& wait : waits)
        descriptors.push_back(wait.fd);
    // Any failure after opening closes the client, so the watch reads nothing and no Watch slot is
    // ever marked gone.
    if (port < 0 ||
        snd_seq_connect_from(sequencer_, port, SND_SEQ_CLIENT_SYSTEM,
                             SND_SEQ_PORT_SYSTEM_ANNOUNCE) < 0 ||
        !thread_.Start(descriptors, [this] { ReadNews(); })) {
        snd_seq_close(sequencer_);
        sequencer_ = nullptr;
    }
}

AlsaAnnounceWatch::~AlsaAnnounceWatch() {
    // The thread stops before the client closes, so ReadNews never reads a closed sequencer.
    thread_.Stop();
    if (sequencer_ != nullptr)
        snd_seq_close(sequencer_);
}

std::size_t AlsaAnnounceWatch::Watch(int client, int port) {
    return watched_.Watch(Key(client, port));
}

AnnounceStep AnnounceStepFor(int got, const snd_seq_event* event) {
    // Events lost to a full queue: what went is unknown, the listing tells.
    if (got == -ENOSPC)
        return {AnnounceAction::Notice};
    // Any other error, such as nothing left to read, ends this round of reading.
    if (got < 0 || event == nullptr)
        return {AnnounceAction::Stop};
    switch (event->type) {
    case SND_SEQ_EVENT_PORT_EXIT:
        return {AnnounceAction::PortGone, event->data.addr.client, event->data.addr.port};
    case SND_SEQ_EVENT_CLIENT_EXIT:
    case SND_SEQ_EVENT_CLIENT_START:
    case SND_SEQ_EVENT_CLIENT_CHANGE:
    case SND_SEQ_EVENT_PORT_START:
    case SND_SEQ_EVENT_PORT_CHANGE:
        return {AnnounceAction::Notice};
    default:
        return {AnnounceAction::None};
    }
}

void AlsaAnnounceWatch::ReadNews() {
    bool news = false;
    for (;;) {
        snd_seq_event_t* event = nullptr;
        // Loops until the read ends, so one wake drains every event waiting.
        const AnnounceStep step = AnnounceStepFor(snd_seq_event_input(sequencer_, &event), event);
        if (step.action == AnnounceAction::Stop)
            break;
        if (step.action == AnnounceAction::PortGone)
            watched_.PortGone(Key(step.client, step.port));
        news = news || step.action != AnnounceAction::None;
    }
    // One notice per batch, however many events mattered.
    if (news)
        notice_.Notify();
}
