// The controller link over JACK, seen from the instruments' side: "Send Sysex to  BCR"
// clicked on the real editor programs a factory-fresh simulated BCR2000; a turn on the
// programmed controller reaches the synthesizer and the editor's label and nothing goes
// back to the controller; the controller's Randomise button leaves both instruments on
// the patch the editor drew.
#include "e2e/shown_editor.h"
#include "e2e/sim_readings.h"
#include "support/e2e_harness.h"
#include "support/sim_process.h"
#include "synth/param_rows.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>
#include <rtmidi/RtMidi.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr int kSetupLines = 209;
// MIDI between JACK clients moves once a period (128 frames at 48 kHz), so a pause
// between two messages is seen up to one period shorter at the far end.
constexpr double kJackPeriodMs = 128.0 / 48.0;
const char* const kSetupFile = QUORVIN_SOURCE_DIR "/assets/Quorvin.SYX";

// Lines from the simulator, one at a time, until done holds for one of them or none
// comes for `quiet`.
std::vector<std::string> LinesUntil(SimProcess& sim,
                                    const std::function<bool(const std::string&)>& done,
                                    std::chrono::milliseconds quiet = 3s) {
    std::vector<std::string> lines;
    while (const auto line = sim.ReadUntil("", quiet)) {
        lines.push_back(line->back());
        if (done(lines.back()))
            break;
    }
    return lines;
}

// A control change the controller received ("BCR2000: encoder 33 ← 40", or one that
// matched no control).
bool ReachedController(const std::string& line) {
    return line.rfind("BCR2000: ", 0) == 0 && (line.find(" \u2190 ") != std::string::npos ||
                                               line.find(": no control") != std::string::npos);
}

// Waits for the 35 control changes the editor sends once the patch came at start-up.
void AwaitStartUp(SimProcess& sim) {
    int controls = 0;
    LinesUntil(sim, [&](const std::string& line) {
        return ReachedController(line) && ++controls == kParamCount;
    });
}

// What the editor sends to the controller, heard by a JACK client of the test beside
// the simulated controller: each message's length and the time since the one before.
class ControllerTap {
public:
    ControllerTap(const std::string& client, const std::string& editorPort)
        : in(RtMidi::UNIX_JACK, client) {
        in.ignoreTypes(false, true, true);
        in.setCallback(&ControllerTap::Arrive, this);
        for (unsigned k = 0; k < in.getPortCount(); ++k)
            if (in.getPortName(k) == editorPort)
                in.openPort(k);
    }
    bool Open() { return in.isPortOpen(); }
    std::vector<std::pair<std::size_t, double>> Heard() {
        std::lock_guard guard(lock);
        return heard;
    }

private:
    static void Arrive(double delta, std::vector<unsigned char>* message, void* self) {
        auto* tap = static_cast<ControllerTap*>(self);
        std::lock_guard guard(tap->lock);
        tap->heard.emplace_back(message->size(), delta * 1000.0);
    }
    RtMidiIn in;
    std::mutex lock;
    std::vector<std::pair<std::size_t, double>> heard; // length, ms since the one before
};

class ControllerLinkOverJack : public testing::Test {
protected:
    // A fresh controller, or one programmed from the shipped file already.
    void StartSim(bool programmed) {
        std::vector<std::string> args = {"--api", "jack", "--name", name};
        if (programmed)
            args.insert(args.end(), {"--bcr-setup", kSetupFile});
        sim.emplace(args);
        ASSERT_TRUE(sim->ReadUntil("ready")) << "quorvin-sim did not start";
        editor.WriteIni(
            DevicesIni(ports.synthOut, ports.synthIn, ports.controllerOut, ports.controllerIn));
        ASSERT_TRUE(QFile::copy(kSetupFile, editor.Folder() + "/Quorvin.SYX"));
    }

    JackServer jack;
    const std::string name = "qvbcr" + std::to_string(getpid());
    const SimPorts ports = SimPortsNamed(name);
    std::optional<SimProcess> sim;
    EditorProcess editor;
};

TEST_F(ControllerLinkOverJack, SendSysexToBcrProgramsAFactoryFreshController) {
    ASSERT_TRUE(jack.Running());
    StartSim(false);
    XDisplay display;
    ASSERT_FALSE(display.Name().isEmpty()) << "no X server";
    ShownEditor shown(display, editor.Folder());
    ASSERT_TRUE(shown.Started());
    AwaitStartUp(*sim);
    std::vector<std::string> connected;
    ASSERT_TRUE(
        WaitUntil([&] { return !(connected = JackConnections(ports.controllerIn)).empty(); }));
    ControllerTap tap(name + "-tap", connected.front());
    ASSERT_TRUE(tap.Open()) << connected.front();

    // The "Midi" tab, then "Send Sysex to  BCR" below the port lists.
    ASSERT_TRUE(shown.Click(818, 62));
    std::vector<int> indexes;
    std::vector<std::string> refused;
    std::vector<std::pair<std::size_t, double>> heard; // by the tap, this send only
    // A JACK client starved of the processor loses whole periods of MIDI: the controller
    // then reports a gap in the line numbers, or the tap misses messages. Such a send is
    // made again.
    const auto complete = [&] {
        return indexes.size() == kSetupLines && refused.empty() && heard.size() == kSetupLines;
    };
    for (int attempt = 0; attempt < 3 && !complete(); ++attempt) {
        indexes.clear();
        refused.clear();
        const std::size_t before = tap.Heard().size();
        ASSERT_TRUE(shown.Click(823, 663));
        for (const std::string& line : LinesUntil(*sim, [](const std::string& line) {
                 return line.rfind("BCR2000: BCL 208 ", 0) == 0;
             })) {
            int index = 0;
            if (std::sscanf(line.c_str(), "BCR2000: BCL %d ", &index) != 1)
                continue;
            indexes.push_back(index);
            if (line.find("\": error ") != std::string::npos)
                refused.push_back(line);
        }
        WaitUntil([&] { return tap.Heard().size() >= before + kSetupLines; }, 1s);
        const auto all = tap.Heard();
        heard.assign(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    }
    std::vector<int> expected(kSetupLines);
    for (int i = 0; i < kSetupLines; ++i)
        expected[i] = i;
    EXPECT_EQ(indexes, expected) << shown.Output();
    EXPECT_EQ(refused, std::vector<std::string>{});

    // Paced: the far end hears each message 10 ms after the one before, less at most
    // the period that JACK moves MIDI in.
    ASSERT_EQ(heard.size(), std::size_t(kSetupLines));
    std::vector<double> gaps;
    double span = 0;
    for (std::size_t k = 1; k < heard.size(); ++k) {
        gaps.push_back(heard[k].second);
        span += heard[k].second;
    }
    std::sort(gaps.begin(), gaps.end());
    EXPECT_GE(span, (kSetupLines - 1) * 10.0 - kJackPeriodMs);
    EXPECT_GE(gaps[gaps.size() / 2], 10.0 - kJackPeriodMs) << "median gap";

    // Programmed: encoder 33 now sends VCF Cutoff's controller.
    sim->WriteLine("turn 33 1");
    const auto turned = LinesUntil(*sim, [](const std::string& line) {
        return line.rfind("BCR2000: encoder 33 \u2192 ", 0) == 0;
    });
    ASSERT_FALSE(turned.empty());
    EXPECT_EQ(turned.back(), "BCR2000: encoder 33 \u2192 CC 37 = 1 on channel 1");
    EXPECT_EQ(shown.Terminate(), 0);
    EXPECT_EQ(shown.Output(), "");
}

TEST_F(ControllerLinkOverJack, ATurnReachesTheSynthesizerAndTheLabelAndNothingIsEchoed) {
    ASSERT_TRUE(jack.Running());
    StartSim(true);
    XDisplay display;
    ASSERT_FALSE(display.Name().isEmpty()) << "no X server";
    ShownEditor shown(display, editor.Folder());
    ASSERT_TRUE(shown.Started());
    AwaitStartUp(*sim);
    const auto values = ControllerValues(*sim);
    ASSERT_TRUE(values && values->contains(37));
    // Away from the end of the range the cutoff stands at.
    const int cutoff = values->at(37);
    const int detents = cutoff < 32 ? 5 : -5;
    const QImage before = shown.Capture();
    ASSERT_FALSE(before.isNull());

    sim->WriteLine("turn 33 " + std::to_string(detents));
    const std::string change = "DW-6000: VCF Cutoff = " + std::to_string(cutoff + detents);
    const auto lines = LinesUntil(*sim, [&](const std::string& line) { return line == change; });
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), change) << shown.Output();
    // Anything echoed would follow within a period or two.
    const auto after = LinesUntil(*sim, ReachedController, 500ms);
    EXPECT_TRUE(std::none_of(after.begin(), after.end(), ReachedController)) << after.front();

    // lEnc37's place on the panel, at 77, 367.
    const QRect label(70, 362, 60, 30);
    const QImage now = shown.Capture();
    ASSERT_FALSE(now.isNull());
    EXPECT_NE(before.copy(label), now.copy(label)) << "the label did not change";
    EXPECT_EQ(shown.Terminate(), 0);
}

TEST_F(ControllerLinkOverJack, TheControllersRandomiseButtonLeavesAllThreeOnOnePatch) {
    ASSERT_TRUE(jack.Running());
    StartSim(true);
    editor.Start();
    AwaitStartUp(*sim);

    int controls = 0, parameterChanges = 0;
    for (int attempt = 0; attempt < 3 && (controls < kParamCount || parameterChanges < kParamCount);
         ++attempt) {
        controls = parameterChanges = 0;
        sim->WriteLine("click 48");
        LinesUntil(*sim, [&](const std::string& line) {
            if (ReachedController(line))
                ++controls;
            else if (line.rfind("DW-6000: ", 0) == 0 && line.find(" = ") != std::string::npos)
                ++parameterChanges;
            return controls == kParamCount && parameterChanges == kParamCount;
        });
    }
    ASSERT_EQ(controls, kParamCount) << editor.Output();
    ASSERT_EQ(parameterChanges, kParamCount);

    // The controller shows the values the editor drew and sent, and the synthesizer
    // holds the same patch.
    const auto values = ControllerValues(*sim);
    ASSERT_TRUE(values);
    ControlChanges shown;
    for (const ParamRow& row : kParamRows) {
        ASSERT_TRUE(values->contains(row.bcrController)) << row.caption;
        const int value = values->at(row.bcrController);
        EXPECT_LE(value, row.maxValue) << row.caption;
        shown.emplace_back(row.bcrController, value);
    }
    EXPECT_EQ(SynthEditBuffer(*sim), PatchShown(shown));
    EXPECT_EQ(editor.Terminate(), 0);
    EXPECT_EQ(editor.Output(), "");
}

} // namespace
