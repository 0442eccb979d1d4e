#pragma once
// The ALSA sequencer's news of clients and ports coming and going, read from its
// announce port by a sequencer client of this program's own, and the far ports of
// open devices watched for going away (by their client:port address, which a port
// made again may be given anew).
//
// Threads: a thread of its own reads the news, marks watched ports and passes the
// notice on; everything else on the main thread.
#include "platform/midi_services/device_change_notice.h"
#include "platform/midi_services/watch_thread.h"
#include "platform/midi_services/watched_ports.h"

#include <string>

struct _snd_seq;
struct snd_seq_event;

// What the watch does with one read of the announce port: nothing, say the devices may
// have changed, mark a watched port gone (and say so), or stop reading until the next
// wake (nothing waiting, or the read failed).
enum class AnnounceAction { None, Notice, PortGone, Stop };
struct AnnounceStep {
    AnnounceAction action = AnnounceAction::None;
    // The port that went, for PortGone.
    int client = 0;
    int port = 0;
};
// got: what snd_seq_event_input returned, with the event it gave.
AnnounceStep AnnounceStepFor(int got, const snd_seq_event* event);

class AlsaAnnounceWatch {
public:
    // Reads nothing when the sequencer cannot be opened.
    AlsaAnnounceWatch(const std::string& clientName, DeviceChangeNotice& notice);
    ~AlsaAnnounceWatch();
    AlsaAnnounceWatch(const AlsaAnnounceWatch&) = delete;
    AlsaAnnounceWatch& operator=(const AlsaAnnounceWatch&) = delete;

    // A slot for the port at this address, or WatchedPorts::kNoSlot.
    std::size_t Watch(int client, int port);
    void Forget(std::size_t slot) { watched_.Forget(slot); }
    bool Vanished(std::size_t slot) const { return watched_.Gone(slot); }

private:
    // Reads the news waiting, marks the ports that went and passes the notice on.
    void ReadNews();

    DeviceChangeNotice& notice_;
    WatchedPorts watched_;
    _snd_seq* sequencer_ = nullptr;
    // Last: it goes first, before what its reader reaches.
    WatchThread thread_;
};
