// The editor finds the simulated instruments over JACK by itself, among devices that are
// none: a thru that echoes what it is sent, and a device that answers nothing. Seen from
// the instruments' side (what quorvin-sim and the far ends received) and in the settings
// file the editor writes.
#include "e2e/sim_editor_fixture.h"
#include "e2e/sim_readings.h"
#include "sim/dw6000_sim.h"
#include "support/e2e_harness.h"
#include "support/jack_far_end.h"
#include "support/jack_thru.h"
#include "support/sim_process.h"
#include "support/tree_paths.h"
#include "support/wait.h"
#include "synth/param_rows.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

const Bytes kIdRequests[] = {{0xF0, 0x42, 0x40, 0xF7},
                             {0xF0, 0x00, 0x20, 0x32, 0x7F, 0x15, 0x01, 0xF7}};

class FindInstrumentsOverJack : public SimEditorTest {
protected:
    FindInstrumentsOverJack() : SimEditorTest("qvfind") {}

    // The settings file holds every line.
    testing::AssertionResult SettingsHold(const std::vector<std::string>& lines) {
        return WaitUntil("the settings file to hold what was found", [&] {
            const std::string ini = "\n" + editor.ReadIni();
            return std::ranges::all_of(lines, [&](const std::string& line) {
                return ini.find("\n" + line + "\n") != std::string::npos;
            });
        });
    }
    std::vector<std::string> AllFour() const {
        return {"Input=" + ports.synthOut, "Output=" + ports.synthIn,
                "CtrlInput=" + ports.controllerOut, "CtrlOutput=" + ports.controllerIn};
    }

    void FindsBothAndEdits(const std::vector<std::string>& simOptions,
                           const std::string& settingsLines, const std::string& form, int answered);

    const std::string own = std::to_string(getpid());
};

// A first start finds both instruments and the SysEx form the synthesizer answers,
// fetches the patch and shows it on the controller; a turn of the controller then reaches
// the synthesizer. The thru and the silent device were asked who they are, and nothing
// else, and are not chosen. simOptions: the synthesizer's; settings: the file's lines
// before the start (the channel, none for a first start without a file); form: the
// settings file's word for the form found; answered: the data save requests it answered.
void FindInstrumentsOverJack::FindsBothAndEdits(const std::vector<std::string>& simOptions,
                                                const std::string& settingsLines,
                                                const std::string& form, int answered) {
    JackThru thru("qvfind-thru-" + own);
    FarEnd silent("qvfind-silent-" + own);
    ASSERT_TRUE(thru.Active());
    std::vector<std::string> options = {"--bcr-setup", SourcePath("assets/Quorvin.SYX")};
    options.insert(options.end(), simOptions.begin(), simOptions.end());
    ASSERT_NO_FATAL_FAILURE(StartSim(options));
    if (!settingsLines.empty())
        editor.WriteIni("[MidiDevices]\n" + settingsLines);
    ASSERT_NO_FATAL_FAILURE(Show());

    int controls = 0;
    const std::vector<std::string> lines = LinesUntil(*sim, [&](const std::string& line) {
        return ReachedController(line) && ++controls == kParamCount;
    });
    ASSERT_EQ(controls, kParamCount) << shown->Output();
    // A second round of questions comes where the first answers were not heard: PipeWire
    // may connect an input only after its first messages went by.
    const auto idAnswers = std::ranges::count(lines, "DW-6000: device id request: answered");
    EXPECT_GE(idAnswers, 1);
    EXPECT_LE(idAnswers, 2);
    EXPECT_EQ(std::ranges::count(lines, "DW-6000: data save request: sent the edit buffer"),
              answered)
        << "the finder's, then the window's";
    std::vector<std::string> settings = AllFour();
    settings.push_back("SynthSysex=" + form);
    EXPECT_TRUE(SettingsHold(settings));
    const std::string ini = editor.ReadIni();
    EXPECT_EQ(ini.find(thru.Source()), std::string::npos) << ini;
    EXPECT_EQ(ini.find(silent.Source()), std::string::npos) << ini;
    std::vector<Bytes> asked = {kIdRequests[0], kIdRequests[1]};
    if (idAnswers == 2)
        asked.insert(asked.end(), {kIdRequests[0], kIdRequests[1]});
    EXPECT_EQ(silent.Received(), asked);

    const Dw6000Sim reference(Dw6000Settings{.channel = 5});
    const ParamRow& cutoff = kParamRows[6];
    const int value = (reference.EditBuffer()[cutoff.dumpIndex] & cutoff.mask) >> cutoff.shift;
    const int detent = value < cutoff.maxValue ? 1 : -1;
    sim->WriteLine("turn 33 " + std::to_string(detent));
    const std::string change = "DW-6000: VCF Cutoff = " + std::to_string(value + detent);
    const auto turned = LinesUntil(*sim, [&](const std::string& line) { return line == change; });
    ASSERT_FALSE(turned.empty());
    EXPECT_EQ(turned.back(), change) << shown->Output();
    EXPECT_EQ(shown->Terminate(), 0);
    EXPECT_EQ(shown->Output(), "");
}

// The reference's reading: 30 whatever the channel. Without a settings file the channel is
// not known, and not needed for SysEx.
TEST_F(FindInstrumentsOverJack, AFirstStartFindsBothAndEditsASynthesizerTaking30) {
    FindsBothAndEdits({"--channel", "5"}, "", "30", 1 + 1);
}

// The other reading: 34 only, on channel 5, the channel chosen before. The finder's 30 is
// ignored, its 34 answered, and the window asks in 34 at once.
TEST_F(FindInstrumentsOverJack, AFirstStartFindsBothAndEditsASynthesizerTaking3nOnChannel5) {
    FindsBothAndEdits({"--channel", "5", "--sysex-on-channel"},
                      "SynthChannel=5\nSynthChannelSource=chosen\n", "3n", 1 + 1);
}

// Two synthesizers answer: neither is guessed, neither is asked for its patch, and the
// one controller is taken.
TEST_F(FindInstrumentsOverJack, TwoSynthesizersAreLeftToTheUser) {
    ASSERT_NO_FATAL_FAILURE(StartSim({"--channel", "2"}));
    SimProcess second({"--api", "jack", "--name", name + "-2", "--no-bcr", "--channel", "7"});
    ASSERT_TRUE(second.ReadUntil("ready"));
    ASSERT_NO_FATAL_FAILURE(Show());
    EXPECT_TRUE(SettingsHold({"Input=None", "Output=None", "CtrlInput=" + ports.controllerOut,
                              "CtrlOutput=" + ports.controllerIn}))
        << editor.ReadIni();
    for (SimProcess* synth : {&*sim, &second}) {
        const auto heard = LinesUntil(
            *synth, [](const std::string&) { return false; }, std::chrono::milliseconds(500));
        EXPECT_EQ(std::ranges::count_if(heard,
                                        [](const std::string& line) {
                                            return line.find("data save request") !=
                                                   std::string::npos;
                                        }),
                  0);
    }
    EXPECT_EQ(shown->Terminate(), 0);
}

// Started with no instrument there, the editor finds none; the instruments that appear
// later are asked, found and taken.
TEST_F(FindInstrumentsOverJack, InstrumentsThatAppearLaterAreTaken) {
    FarEnd silent("qvfind-silent-" + own);
    ASSERT_NO_FATAL_FAILURE(Show());
    ASSERT_TRUE(WaitUntil("the first search to ask the silent device",
                          [&] { return silent.Received().size() == 2; }));
    ASSERT_NO_FATAL_FAILURE(StartSim({"--channel", "5"}));
    std::vector<std::string> settings = AllFour();
    settings.push_back("SynthSysex=30");
    EXPECT_TRUE(SettingsHold(settings)) << editor.ReadIni();
    EXPECT_EQ(silent.Received().size(), 2u) << "the devices already asked are not asked again";
    EXPECT_EQ(shown->Terminate(), 0);
}

} // namespace
