// The ALSA sequencer's announce port and what the MIDI services make of it: every kind
// of read in a table, and, where this machine has a sequencer, a port of the test's
// own opened, unplugged, plugged in again and renamed under the services (skipped
// without /dev/snd/seq).
#include "platform/midi_services/alsa_announce_watch.h"
#include "platform/midi_services/rtmidi_services.h"

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

// AnnounceStepFor maps one read result and its event to an action. A port exit gives PortGone with
// the event's client and port. Port and client starts, changes and exits give Notice, and other
// events give None. A negative result decides alone, whatever the event's type: -ENOSPC gives
// Notice, while -EAGAIN and -EIO give Stop, as does a null event.
TEST(AlsaAnnounce, EveryReadOfTheAnnouncePortMapsToItsAction) {
    struct Case {
        const char* what;
        int got;
        int type;
        AnnounceAction action;
    };
    const Case cases[] = {
        {"a port gone", 1, SND_SEQ_EVENT_PORT_EXIT, AnnounceAction::PortGone},
        {"a port made", 1, SND_SEQ_EVENT_PORT_START, AnnounceAction::Notice},
        {"a port renamed", 1, SND_SEQ_EVENT_PORT_CHANGE, AnnounceAction::Notice},
        {"a client made", 1, SND_SEQ_EVENT_CLIENT_START, AnnounceAction::Notice},
        {"a client gone", 1, SND_SEQ_EVENT_CLIENT_EXIT, AnnounceAction::Notice},
        {"a client renamed", 1, SND_SEQ_EVENT_CLIENT_CHANGE, AnnounceAction::Notice},
        {"a connection made", 1, SND_SEQ_EVENT_PORT_SUBSCRIBED, AnnounceAction::None},
        {"a note", 1, SND_SEQ_EVENT_NOTEON, AnnounceAction::None},
        {"events lost to a full queue", -ENOSPC, SND_SEQ_EVENT_PORT_EXIT, AnnounceAction::Notice},
        {"nothing waiting", -EAGAIN, SND_SEQ_EVENT_PORT_EXIT, AnnounceAction::Stop},
        {"a failed read", -EIO, SND_SEQ_EVENT_PORT_EXIT, AnnounceAction::Stop},
    };
    for (const Case& c : cases) {
        // The address is checked only for PortGone, where client 24 and port 3 must come back
        // unchanged.
        snd_seq_event_t event{};
        event.type = static_cast<snd_seq_event_type_t>(c.type);
        event.data.addr.client = 24;
        event.data.addr.port = 3;
        const AnnounceStep step = AnnounceStepFor(c.got, &event);
        EXPECT_EQ(step.action, c.action) << c.what;
        if (c.action == AnnounceAction::PortGone) {
            EXPECT_EQ(step.client, 24) << c.what;
            EXPECT_EQ(step.port, 3) << c.what;
        }
    }
    EXPECT_EQ(AnnounceStepFor(1, nullptr).action, AnnounceAction::Stop);
}

// An instrument on the sequencer: a client of the test's own with one port that sends,
// which can be unplugged (the port deleted), plugged in again and renamed.
class SequencerSource {
public:
    // If the sequencer cannot be opened the handle stays null and Open() reports false, which the
    // test asserts before use. The client name is set only on success.
    explicit SequencerSource(const std::string& name) {
        if (snd_seq_open(&sequencer_, "default", SND_SEQ_OPEN_DUPLEX, 0) < 0)
            sequencer_ = nullptr;
        else
            Rename(name);
    }
    ~SequencerSource() {
        if (sequencer_ != nullptr)
            snd_seq_close(sequencer_);
    }
    SequencerSource(const SequencerSource&) = delete;
    SequencerSource& operator=(const SequencerSource&) = delete;

    bool Open() const { return sequencer_ != nullptr; }
    // Creates a port that other clients may read from and subscribe to, keeping its number for
    // Unplug; a negative result means creation failed.
    bool Plug() {
        port_ = snd_seq_create_simple_port(sequencer_, "out",
                                           SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                           SND_SEQ_PORT_TYPE_MIDI_GENERIC);
        return port_ >= 0;
    }
    void Unplug() { snd_seq_delete_simple_port(sequencer_, port_); }
    void Rename(const std::string& name) { snd_seq_set_client_name(sequencer_, name.c_str()); }

private:
    snd_seq_t* sequencer_ = nullptr;
    int port_ = -1;
};

// Counts each device notice through the context pointer given to WatchDevices.
void Heard(void* count) {
    static_cast<std::atomic<int>*>(count)->fetch_add(1);
}

// Input callback that discards every message; the test needs only the handle.
void Ignore(MidiHandle, uint32_t, void*, uintptr_t, uintptr_t) {}

// Polls every 10 ms, for at most five seconds, until the count passes the value read before the
// change. Reading that value first means a notice arriving during the change is not missed.
bool NoticeAfter(const std::atomic<int>& notices, int before) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (notices.load() <= before && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return notices.load() > before;
}

// The device's number in a new listing of inputs, if listed.
std::optional<uint32_t> Listed(RtMidiServices& services, const std::string& fullName) {
    // ListInputs refreshes the listing; an index into ListedInputs is the number OpenInput takes.
    services.ListInputs();
    const std::vector<RtMidiServices::ListedDevice>& devices = services.ListedInputs();
    for (std::size_t i = 0; i < devices.size(); ++i)
        if (devices[i].fullName == fullName)
            return static_cast<uint32_t>(i);
    return std::nullopt;
}

TEST(AlsaSequencer, APortOpenedThenUnpluggedPluggedInAgainAndRenamed) {
    if (access("/dev/snd/seq", R_OK | W_OK) != 0)
        GTEST_SKIP() << "no ALSA sequencer on this machine";
    // Names carry the process id so concurrent runs on one machine do not see each other's
    // clients.
    const std::string pid = std::to_string(getpid());
    std::atomic<int> notices = 0;
    RtMidiServices services("qv-alsa-" + pid);
    services.WatchDevices(&Heard, &notices);
    SequencerSource source("qv-alsa-source-" + pid);
    ASSERT_TRUE(source.Open());
    // The full name the services list: the client name, a colon and the port name.
    const std::string name = "qv-alsa-source-" + pid + ":out";

    int before = notices.load();
    ASSERT_TRUE(source.Plug());
    EXPECT_TRUE(NoticeAfter(notices, before));
    std::optional<uint32_t> id = Listed(services, name);
    ASSERT_TRUE(id);
    MidiHandle handle = 0;
    ASSERT_EQ(services.OpenInput(*id, &Ignore, nullptr, handle), MidiResult::kOk);
    EXPECT_FALSE(services.DeviceLost(handle));

    before = notices.load();
    source.Unplug();
    EXPECT_TRUE(NoticeAfter(notices, before));
    EXPECT_FALSE(Listed(services, name));
    // Once unplugged, the name leaves the listing and the open handle reports DeviceLost.
    EXPECT_TRUE(services.DeviceLost(handle));

    // Back under the same name, but not the port the handle was opened on.
    before = notices.load();
    ASSERT_TRUE(source.Plug());
    EXPECT_TRUE(NoticeAfter(notices, before));
    id = Listed(services, name);
    ASSERT_TRUE(id);
    // The name is listed again, yet the old handle still reports lost; only closing it and opening
    // the new listing clears that.
    EXPECT_TRUE(services.DeviceLost(handle));
    ASSERT_EQ(services.CloseInput(handle), MidiResult::kOk);
    ASSERT_EQ(services.OpenInput(*id, &Ignore, nullptr, handle), MidiResult::kOk);
    EXPECT_FALSE(services.DeviceLost(handle));

    before = notices.load();
    // Renaming the client changes its port's full name, so the old name leaves the listing and the
    // new one appears.
    source.Rename("qv-alsa-renamed-" + pid);
    EXPECT_TRUE(NoticeAfter(notices, before));
    EXPECT_FALSE(Listed(services, name));
    EXPECT_TRUE(Listed(services, "qv-alsa-renamed-" + pid + ":out"));
    EXPECT_EQ(services.CloseInput(handle), MidiResult::kOk);
    // Stops the watch so no further notice reaches the counter.
    services.WatchDevices(nullptr, nullptr);
}
} // namespace
