// quorvin-sim as other programs meet it: a process with scripted input, and ports on a
// running JACK server.
#include "platform/midi_services/rtmidi_apis.h"
#include "support/sim_process.h"
#include "support/tree_paths.h"
#include "support/wait.h"

#include <gtest/gtest.h>
#include <rtmidi/RtMidi.h>

#include <csignal>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;
// Every wait for a message from quorvin-sim is bounded by this. A message that never comes then
// ends the wait instead of hanging the test.
constexpr auto kPatience = std::chrono::seconds(10);

// Looks a port up by its full name among the ports RtMidi lists at that moment. It throws when
// none matches, so a port the sim did not register stops the test with that name rather than
// opening some other index.
unsigned PortNamed(RtMidi& midi, const std::string& name) {
    for (unsigned k = 0; k < midi.getPortCount(); ++k)
        if (midi.getPortName(k) == name)
            return k;
    throw std::runtime_error("no port " + name);
}

// RtMidiIn::getMessage leaves the vector empty when nothing is queued. The predicate therefore
// polls until a non-empty message has been taken or kPatience runs out.
std::vector<unsigned char> NextMessage(RtMidiIn& in) {
    std::vector<unsigned char> message;
    WaitUntil(
        "a message from quorvin-sim",
        [&] {
            in.getMessage(&message);
            return !message.empty();
        },
        kPatience);
    return message;
}

class QuorvinSimOnJack : public ::testing::Test {
protected:
    // Every test here needs a live JACK server. Without one the test is skipped, not failed. The
    // MIDI libraries are silenced before the check.
    void SetUp() override {
        SilenceMidiLibraries();
        if (!JackServerRunning())
            GTEST_SKIP() << "no JACK server is running";
    }

    // Unique per process, so that test runs side by side do not meet.
    const std::string name = "qvtest" + std::to_string(getpid());
};

TEST_F(QuorvinSimOnJack, AnswersADataSaveRequestAndRunsItsScript) {
    SimProcess sim({"--api", "jack", "--name", name});
    // ReadUntil collects what the sim prints up to "ready", and an empty result means it never got
    // there. Of those lines, the slice below drops the first and the last, leaving the four port
    // lines in the order printed.
    const auto start = sim.ReadUntil("ready");
    ASSERT_TRUE(start) << "quorvin-sim did not start";
    const SimPorts ports = SimPortsNamed(name);
    const std::vector<std::string> expectedPorts = {
        "DW-6000 in: " + ports.synthIn,
        "DW-6000 out: " + ports.synthOut,
        "BCR2000 in: " + ports.controllerIn,
        "BCR2000 out: " + ports.controllerOut,
    };
    EXPECT_EQ(std::vector<std::string>(start->begin() + 1, start->end() - 1), expectedPorts);

    // Client names are the per-process name plus a suffix of their own. The test's clients
    // therefore differ from the sim's and from those of other runs.
    RtMidiOut toSynth(RtMidi::UNIX_JACK, name + "x-to-dw");
    RtMidiIn fromSynth(RtMidi::UNIX_JACK, name + "x-from-dw");
    RtMidiIn fromController(RtMidi::UNIX_JACK, name + "x-from-bcr");
    // RtMidiIn ignores SysEx by default. The first argument false lets the dump through, while
    // timing and active sensing stay ignored.
    fromSynth.ignoreTypes(false, true, true);
    toSynth.openPort(PortNamed(toSynth, ports.synthIn));
    fromSynth.openPort(PortNamed(fromSynth, ports.synthOut));
    fromController.openPort(PortNamed(fromController, ports.controllerOut));

    // The sim reports this request as a data save request. It must answer on the synth's output
    // port with 32 bytes that start with the five bytes checked below and end with 0xF7.
    const std::vector<unsigned char> request = {0xF0, 0x42, 0x30, 0x04, 0x10, 0xF7};
    toSynth.sendMessage(&request);
    const std::vector<unsigned char> dump = NextMessage(fromSynth);
    ASSERT_EQ(dump.size(), 32u);
    EXPECT_EQ(std::vector<unsigned char>(dump.begin(), dump.begin() + 5),
              (std::vector<unsigned char>{0xF0, 0x42, 0x30, 0x04, 0x40}));
    EXPECT_EQ(dump.back(), 0xF7);
    EXPECT_TRUE(sim.ReadUntil("DW-6000: data save request"));

    // Script commands reach the sim through its stdin. "turn 33 5" must leave the controller's
    // port as CC 81 value 5, and "program 12" must leave the synth's port as program change 1.
    sim.WriteLine("turn 33 5");
    EXPECT_EQ(NextMessage(fromController), (std::vector<unsigned char>{0xB0, 81, 5}));
    sim.WriteLine("program 12");
    EXPECT_EQ(NextMessage(fromSynth), (std::vector<unsigned char>{0xC0, 1}));

    // Closing stdin ends the script, and the process must then exit with status 0.
    sim.CloseInput();
    EXPECT_EQ(sim.WaitExit(), 0) << "end of input stops it";
}

TEST_F(QuorvinSimOnJack, StartsWithTheControllerProgrammedFromASetupFile) {
    SimProcess sim(
        {"--api", "jack", "--name", name, "--bcr-setup", SourcePath("assets/Quorvin.SYX")});
    const auto start = sim.ReadUntil("ready");
    ASSERT_TRUE(start) << "quorvin-sim did not start";
    // rfind with position 0 tests that the first printed line starts with the programming report.
    // With that setup loaded, encoder 33 sends CC 37 instead of CC 81.
    EXPECT_EQ(start->front().rfind("BCR2000: programmed from ", 0), 0u) << start->front();

    RtMidiIn fromController(RtMidi::UNIX_JACK, name + "x-from-bcr");
    fromController.openPort(PortNamed(fromController, name + "-bcr-out:BCR2000 out"));
    sim.WriteLine("turn 33 5");
    EXPECT_EQ(NextMessage(fromController), (std::vector<unsigned char>{0xB0, 37, 5}));
}

TEST_F(QuorvinSimOnJack, RefusesASetupFileTheControllerDoesNotTake) {
    // The file is named after this process in the test's temp directory, and it is removed after
    // the sim has exited.
    const std::string path = testing::TempDir() + "/" + name + "-bad.syx";
    const std::vector<unsigned char> bad = {
        0xF0, 0x00, 0x20, 0x32, 0x7F, 0x15, 0x20, 0x00, 0x00, '$',  'r',  'e', 'v', ' ', 'R',
        '1',  0xF7, 0xF0, 0x00, 0x20, 0x32, 0x7F, 0x15, 0x20, 0x00, 0x01, '$', 'x', 0xF7};
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bad.data(), 1, bad.size(), file);
    std::fclose(file);
    // With --no-input the sim is not fed a script. It must exit by itself with status 1 when the
    // controller does not take the file.
    SimProcess sim({"--api", "jack", "--name", name, "--no-input", "--bcr-setup", path});
    EXPECT_EQ(sim.WaitExit(), 1);
    std::remove(path.c_str());
}

TEST_F(QuorvinSimOnJack, TheControllerAnswersLateAndRefusesTheChosenLineWhenAsked) {
    // --bcr-slow 300 delays each controller answer by at least 300 ms. --bcr-refuse 2:11 makes the
    // second line sent be answered with error 11.
    SimProcess sim({"--api", "jack", "--name", name, "--bcr-slow", "300", "--bcr-refuse", "2:11"});
    ASSERT_TRUE(sim.ReadUntil("ready")) << "quorvin-sim did not start";
    RtMidiOut toController(RtMidi::UNIX_JACK, name + "x-to-bcr");
    RtMidiIn fromController(RtMidi::UNIX_JACK, name + "x-from-bcr");
    fromController.ignoreTypes(false, true, true);
    toController.openPort(PortNamed(toController, name + "-bcr-in:BCR2000 in"));
    fromController.openPort(PortNamed(fromController, name + "-bcr-out:BCR2000 out"));

    const std::vector<std::vector<unsigned char>> lines = {
        {0xF0, 0x00, 0x20, 0x32, 0x7F, 0x15, 0x20, 0x00, 0x00, '$', 'r', 'e', 'v', ' ', 'R', '1',
         0xF7},
        {0xF0, 0x00, 0x20, 0x32, 0x7F, 0x15, 0x20, 0x00, 0x01, '$', 'p', 'r', 'e', 's', 'e', 't',
         0xF7}};
    // Each line waits for its own answer before the next is sent. In the answer, byte 8 repeats
    // the line's index and byte 9 carries the error: 0 for the first line, 11 for the second.
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const auto sent = Clock::now();
        toController.sendMessage(&lines[k]);
        const std::vector<unsigned char> answer = NextMessage(fromController);
        EXPECT_GE(Clock::now() - sent, std::chrono::milliseconds(300)) << "line " << k + 1;
        // The second line is taken but answered with "value out of range".
        EXPECT_EQ(answer,
                  (std::vector<unsigned char>{0xF0, 0x00, 0x20, 0x32, 0x00, 0x15, 0x21, 0x00,
                                              uint8_t(k), uint8_t(k == 1 ? 11 : 0), 0xF7}));
    }
    sim.CloseInput();
    EXPECT_EQ(sim.WaitExit(), 0);
}

TEST_F(QuorvinSimOnJack, StopsCleanlyOnSigterm) {
    SimProcess sim({"--api", "jack", "--name", name, "--no-input"});
    ASSERT_TRUE(sim.ReadUntil("ready"));
    // SIGTERM must end the process with status 0, the same as end of input does.
    kill(sim.Pid(), SIGTERM);
    EXPECT_EQ(sim.WaitExit(), 0);
}
} // namespace
