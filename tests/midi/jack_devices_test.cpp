// The MIDI services over a JACK server of the test's own while devices come and go:
// ports appearing and vanishing are heard at once, a device that goes and comes back
// between two listings leaves its handle lost, and the server ending under open
// ports (told to, or killed), then starting again, neither crashes, blocks nor prints
// anything, and its ports come back.
#include "midi/midi_input.h"
#include "midi/midi_output.h"
#include "platform/midi_services/rtmidi_services.h"

#include "support/jack_far_end.h"
#include "support/jack_server.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <sys/types.h>
#include <unistd.h>

namespace {

class JackDevices : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.Start()) << server.Output();
        services = std::make_unique<RtMidiServices>("qv-dev-" + std::to_string(getpid()));
        services->WatchDevices(&JackDevices::Heard, &notices);
        far = std::make_unique<FarEnd>(farName);
        input = std::make_unique<TMidiInput>(*services);
        output = std::make_unique<TMidiOutput>(*services);
        input->OnMidiInput = [this](QObject*) {
            while (auto event = input->GetMidiEvent())
                received.push_back(event->DataByte1);
        };
    }
    // SetUp may have stopped before the services were made.
    void TearDown() override {
        if (services)
            services->WatchDevices(nullptr, nullptr);
    }

    static void Heard(void* count) { static_cast<std::atomic<int>*>(count)->fetch_add(1); }
    // Waits for a notice after the ones heard so far.
    testing::AssertionResult NoticeAfter(int before) {
        return WaitUntil("a devices notice", [&] { return notices.load() > before; });
    }
    void OpenBoth() {
        input->SelectDevice(far->Source());
        input->OpenAndStart();
        output->SelectDevice(far->Sink());
        ASSERT_TRUE(output->Open());
    }
    // A message both ways: from the far end to the input, from the output to the far end.
    testing::AssertionResult Flows(uint8_t mark) {
        received.clear();
        const auto send = [&] {
            far->Send({0x90, mark, 1});
            output->PutShort(0x80, mark, 0);
        };
        return SendUntil("the message both ways", send, [&] {
            return !received.empty() &&
                   std::ranges::all_of(received, [&](uint8_t heard) { return heard == mark; }) &&
                   !far->Received().empty() &&
                   far->Received().back() == std::vector<uint8_t>{0x80, mark, 0};
        });
    }

    JackServer server{JackServer::Use::Own};
    const std::string farName = "qv-dev-far-" + std::to_string(getpid());
    std::atomic<int> notices = 0;
    std::unique_ptr<RtMidiServices> services;
    std::unique_ptr<FarEnd> far;
    std::unique_ptr<TMidiInput> input;
    std::unique_ptr<TMidiOutput> output;
    std::vector<uint8_t> received;
};

TEST_F(JackDevices, APortThatGoesAndComesBackBetweenListingsLeavesItsDeviceLost) {
    OpenBoth();
    ASSERT_TRUE(Flows(1));
    int before = notices.load();
    far.reset();
    far = std::make_unique<FarEnd>(farName);
    EXPECT_TRUE(NoticeAfter(before));

    // Listed under the same names, but not the ports the handles were opened on.
    const std::vector<std::string> names = input->DeviceNames();
    EXPECT_NE(std::find(names.begin(), names.end(), far->Source()), names.end());
    output->DeviceNames();
    EXPECT_TRUE(input->DeviceLost());
    EXPECT_TRUE(output->DeviceLost());
    input->StopAndClose();
    output->Close();
    OpenBoth();
    EXPECT_FALSE(input->DeviceLost());
    EXPECT_TRUE(Flows(2));

    // A new port elsewhere is heard, and loses nothing.
    before = notices.load();
    FarEnd another("qv-dev-other-" + std::to_string(getpid()));
    EXPECT_TRUE(NoticeAfter(before));
    input->DeviceNames();
    EXPECT_FALSE(input->DeviceLost());
}

// The server this process started: JACK 2's, or PipeWire's under its JACK library.
pid_t ServerPid() {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string pid, comm, state;
        pid_t parent = 0;
        if (stat >> pid >> comm >> state >> parent && (comm == "(jackd)" || comm == "(pipewire)") &&
            parent == getpid())
            return std::stoi(pid);
    }
    return -1;
}

// While the server stands still no period passes and the output's ring fills: the message
// it has no room for is refused at once, and once the server goes on every message taken
// arrives, once and in order.
TEST_F(JackDevices, AFullOutputRingRefusesTheNextMessageAndLosesNone) {
    output->SelectDevice(far->Sink());
    ASSERT_TRUE(output->Open());
    const pid_t pid = ServerPid();
    ASSERT_GT(pid, 0);
    const auto message = [](int i) {
        return std::vector<uint8_t>{static_cast<uint8_t>(0xB0 | (i >> 14)),
                                    static_cast<uint8_t>((i >> 7) & 0x7F),
                                    static_cast<uint8_t>(i & 0x7F)};
    };
    ASSERT_EQ(kill(pid, SIGSTOP), 0);
    int taken = 0;
    bool refused = false;
    while (!refused && taken < 0x40000) {
        const std::vector<uint8_t> bytes = message(taken);
        try {
            output->PutShort(bytes[0], bytes[1], bytes[2]);
            ++taken;
        } catch (const EMidiOutputError&) {
            refused = true;
        }
    }
    ASSERT_EQ(kill(pid, SIGCONT), 0);
    EXPECT_TRUE(refused);
    ASSERT_TRUE(
        WaitUntil("every message taken to reach the far end",
                  [&] { return far->Received().size() >= static_cast<std::size_t>(taken); }))
        << far->Received().size() << " of " << taken;
    Settle();
    const std::vector<std::vector<uint8_t>> received = far->Received();
    ASSERT_EQ(received.size(), static_cast<std::size_t>(taken));
    for (int i = 0; i < taken; ++i)
        ASSERT_EQ(received[i], message(i)) << i;
}

// The server ends by the signal: SIGTERM, as `kill` ends it, which tells its clients;
// or SIGKILL, as a crash ends it, which tells nobody and leaves its files in /dev/shm.
class JackServerEnd : public JackDevices, public testing::WithParamInterface<int> {};

TEST_P(JackServerEnd, UnderOpenPortsAndThenStartingAgain) {
    OpenBoth();
    ASSERT_TRUE(Flows(1));
    // Chosen while the server ran, opened once it has gone.
    TMidiInput lateInput(*services);
    TMidiOutput lateOutput(*services);
    lateInput.SelectDevice(far->Source());
    lateOutput.SelectDevice(far->Sink());

    int before = notices.load();
    const pid_t pid = ServerPid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, GetParam()), 0);
    server.Stop();
    ASSERT_TRUE(NoticeAfter(before));
    far.reset();
    // RtMidi warns on stderr when a port of its finds no server.
    testing::internal::CaptureStderr();
    EXPECT_THROW(lateInput.Open(), EMidiInputError);
    EXPECT_FALSE(lateOutput.Open());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // The listing lets go of the dead server's ports without a word to it.
    EXPECT_TRUE(input->DeviceNames().empty());
    EXPECT_TRUE(output->DeviceNames().empty());
    EXPECT_TRUE(input->DeviceLost());
    EXPECT_TRUE(output->DeviceLost());
    EXPECT_THROW(output->PutShort(0x90, 1, 1), EMidiOutputError);
    input->StopAndClose();
    EXPECT_TRUE(output->Close());

    // No client of this program tells of the new server; its own files do.
    before = notices.load();
    ASSERT_TRUE(server.Start()) << server.Output();
    EXPECT_TRUE(NoticeAfter(before));
    far = std::make_unique<FarEnd>(farName);
    OpenBoth();
    EXPECT_TRUE(Flows(2));
}

INSTANTIATE_TEST_SUITE_P(TerminatedOrKilled, JackServerEnd, testing::Values(SIGTERM, SIGKILL),
                         [](const testing::TestParamInfo<int>& end) {
                             return std::string(end.param == SIGKILL ? "Killed" : "Terminated");
                         });

} // namespace
