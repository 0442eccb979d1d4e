// The controller link over JACK, seen from the instruments' side and on the editor's
// window: "Send Sysex to  BCR" clicked on the real editor programs a factory-fresh
// simulated BCR2000; a turn on the programmed controller reaches the synthesizer and the
// editor's label and nothing goes back to the controller; the controller's Randomise
// button leaves both instruments and the editor's labels on one patch; undo, redo and
// compare from the editor's keys and the controller's buttons.
#include "e2e/reference_window.h"
#include "e2e/setup_send.h"
#include "e2e/shown_editor.h"
#include "e2e/sim_editor_fixture.h"
#include "e2e/sim_readings.h"
#include "sim/dw6000_sim.h"
#include "support/e2e_harness.h"
#include "support/sim_process.h"
#include "synth/param_rows.h"

#include <QFile>

#include <gtest/gtest.h>
#include <jack/jack.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The answers the simulator has printed so far.
SetupAnswers AnswersSoFar(SimProcess& sim) {
    SetupAnswers answers;
    for (const std::string& line : LinesSoFar(sim))
        answers.Take(line);
    return answers;
}

// The lines answered in the last try of a checked send: a line whose answer is lost makes
// the editor send the file again from its first line, twice at most.
std::vector<int> LastTry(const std::vector<int>& answered) {
    const auto last = std::find(answered.rbegin(), answered.rend(), 0);
    EXPECT_LE(std::count(answered.begin(), answered.end(), 0), 3) << "more than three tries";
    return last == answered.rend() ? answered : std::vector<int>(last.base() - 1, answered.end());
}

// The lines answered, try by try: each try starts again from the first line.
std::vector<std::vector<int>> Tries(const std::vector<int>& answered) {
    std::vector<std::vector<int>> tries;
    for (const int index : answered) {
        if (index == 0 || tries.empty())
            tries.emplace_back();
        tries.back().push_back(index);
    }
    return tries;
}

// How "show bcr" shows a control ("button 48"), after its name; empty when it is not
// programmed.
std::string ShownControl(SimProcess& sim, const std::string& control) {
    sim.WriteLine("show bcr");
    const std::string prefix = "BCR2000: " + control + ": ";
    for (const std::string& line : LinesSoFar(sim))
        if (line.rfind(prefix, 0) == 0)
            return line.substr(prefix.size());
    return {};
}

std::vector<int> FirstIndexes(int count) {
    std::vector<int> indexes(count);
    for (int i = 0; i < count; ++i)
        indexes[i] = i;
    return indexes;
}

class ControllerLinkOverJack : public SimEditorTest {
protected:
    ControllerLinkOverJack() : SimEditorTest("qvbcr") {}

    // A fresh controller, or one programmed from the shipped file already; the editor is
    // shown on the display, with the controller's input chosen or not. simOptions go to
    // quorvin-sim as they are.
    void StartSim(bool programmed, bool controllerInput = true,
                  std::vector<std::string> simOptions = {}) {
        if (programmed)
            simOptions.insert(simOptions.begin(), {"--bcr-setup", kSetupFile});
        ASSERT_NO_FATAL_FAILURE(SimEditorTest::StartSim(simOptions));
        ChooseSimPorts(controllerInput);
        ASSERT_TRUE(
            QFile::copy(QString::fromStdString(kSetupFile), editor.Folder() + "/Quorvin.SYX"));
        ASSERT_NO_FATAL_FAILURE(Show());
        AwaitStartUp(*sim);
    }

    // The controller's rings and buttons show patch, as the editor sends it a fetched one.
    bool RingsShow(const Dw6000Patch& patch) { return ControllerShows(*sim, patch); }

    // Programmed from the shipped file, the controller shows the synthesizer's patch
    // again: one detent of encoder 33 moves VCF Cutoff by one from the synthesizer's
    // value, not from the set-up file's default, and so does the synthesizer when the
    // editor hears the controller.
    void ExpectProgrammedShowingThePatch(bool heard = true) {
        const std::optional<Dw6000Patch> patch = SynthEditBuffer(*sim);
        ASSERT_TRUE(patch);
        EXPECT_TRUE(WaitUntil(
            "the controller to show the synthesizer's patch", [&] { return RingsShow(*patch); }, 5s,
            200ms))
            << shown->Output();
        const ParamRow& cutoff = kParamRows[6];
        const int value = ((*patch)[cutoff.dumpIndex] & cutoff.mask) >> cutoff.shift;
        const int detent = value < cutoff.maxValue ? 1 : -1;
        sim->WriteLine("turn 33 " + std::to_string(detent));
        const std::string turned =
            "BCR2000: encoder 33 \u2192 CC 37 = " + std::to_string(value + detent) +
            " on channel 1";
        const std::string change = "DW-6000: VCF Cutoff = " + std::to_string(value + detent);
        const std::string& last = heard ? change : turned;
        const auto lines = LinesUntil(*sim, [&](const std::string& line) { return line == last; });
        EXPECT_NE(std::find(lines.begin(), lines.end(), turned), lines.end());
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), last);
    }

    // Clicks "Send Sysex to  BCR" on the "Midi" page; the lines the controller took until
    // the send ended with its message: titled "Quorvin" when it programmed the
    // controller, "Warning" when it stopped. Each line's answer came before that.
    SetupAnswers SendChecked(const QString& end) {
        EXPECT_TRUE(shown->Click(818, 62));  // the "Midi" tab
        EXPECT_TRUE(shown->Click(823, 551)); // "Send Sysex to  BCR"
        // Three tries of up to 237 lines and a second's wait for a lost answer each.
        EXPECT_TRUE(shown->Shows(end, 30s)) << "no end of the send shown";
        return AnswersSoFar(*sim);
    }

    ReferenceWindow looks;
};

// Without the controller's input the editor cannot hear the answers: the send is paced.
TEST_F(ControllerLinkOverJack, SendSysexToBcrProgramsAFactoryFreshController) {
    ASSERT_NO_FATAL_FAILURE(StartSim(false, false));
    std::vector<std::string> connected;
    ASSERT_TRUE(WaitUntil("the editor to connect the controller's input", [&] {
        return !(connected = JackConnections(ports.controllerIn)).empty();
    }));
    ControllerTap tap(name + "-tap", connected.front());
    ASSERT_TRUE(tap.Open()) << connected.front();

    // On a busy machine JACK itself may miss a cycle of a client: that client's MIDI of
    // the cycle goes in the next one, or is lost, and JACK reports an xrun to every
    // client. Only that excuses a fault. A send whose first faulty line went where JACK
    // reported an xrun within ten periods is made again, three sends at most (under
    // PipeWire, which reports none, any faulty send is); any other send is judged as it
    // came.
    const jack_nframes_t near = 10 * tap.Period();
    SetupSend send;
    ASSERT_TRUE(shown->Click(818, 62)); // the "Midi" tab
    for (int attempt = 0; attempt < 3; ++attempt) {
        const auto made = SendSetupFile(*shown, *sim, tap);
        ASSERT_TRUE(made) << "cannot click \"Send Sysex to  BCR\"";
        send = *made;
        const int fault = send.FirstFault();
        // PipeWire's JACK reports no xrun when it drops a late client's MIDI.
        if (fault < 0 ||
            (!send.XrunAround(fault, near) && qEnvironmentVariableIsEmpty("PIPEWIRE_REMOTE")))
            break;
    }
    const std::vector<int> expected = FirstIndexes(kSetupLines);
    EXPECT_EQ(send.answered, expected) << shown->Output();
    EXPECT_EQ(send.refused, std::vector<std::string>{});
    // Heard in order at the far end too. How far apart is measured by
    // bench/setup_send_pacing_bench.cpp; the lower bound of the pauses is the loopback
    // test's (send_setup_file_test.cpp).
    std::vector<int> heardIndexes;
    for (const auto& h : send.heard)
        heardIndexes.push_back(h.index);
    EXPECT_EQ(heardIndexes, expected);
    // Then the patch shown again: a control change for each row.
    std::vector<int> patchIndexes;
    for (const auto& h : send.patchAfter)
        patchIndexes.push_back(h.index);
    EXPECT_EQ(patchIndexes, std::vector<int>(kParamCount, -1));

    ASSERT_NO_FATAL_FAILURE(ExpectProgrammedShowingThePatch(false));
    EXPECT_EQ(shown->Terminate(), 0);
    EXPECT_EQ(shown->Output(), "");
}

// With the controller's input chosen, each line goes once the controller has answered the
// one before, and a line the controller refuses is the last one sent. The controller here
// is the strict reading of the firmware: it refuses the word "off" as a button's value2
// and never answers $end; the send ends as done after one pass all the same.
TEST_F(ControllerLinkOverJack, TheCheckedSendProgramsAFactoryFreshController) {
    ASSERT_NO_FATAL_FAILURE(StartSim(false, true, {"--bcr-refuse-off", "--bcr-silent-end"}));
    const SetupAnswers answers = SendChecked("Quorvin");
    EXPECT_EQ(LastTry(answers.answered), FirstIndexes(kSetupLines)) << shown->Output();
    EXPECT_EQ(answers.refused, std::vector<std::string>{});
    EXPECT_EQ(std::count(answers.answered.begin(), answers.answered.end(), kSetupLines - 1), 1)
        << "the file went once to its end";
    // The Randomise button as programmed: 1 on the press, 0 on release.
    EXPECT_EQ(ShownControl(*sim, "button 48"), "CC 120 channel 1, 1 0 toggleoff, value 0, LED off");

    ASSERT_NO_FATAL_FAILURE(ExpectProgrammedShowingThePatch());
    // SIGTERM also dismisses the message saying the controller was programmed.
    EXPECT_EQ(shown->Terminate(), 0);
    EXPECT_EQ(shown->Output(), "");
}

TEST_F(ControllerLinkOverJack, TheCheckedSendStopsAtTheLineTheControllerRefuses) {
    ASSERT_NO_FATAL_FAILURE(StartSim(false, true, {"--bcr-refuse", "12:11"}));
    const SetupAnswers answers = SendChecked("Warning");
    EXPECT_EQ(answers.answered, FirstIndexes(12)) << shown->Output();
    ASSERT_EQ(answers.refused.size(), 1u);
    EXPECT_EQ(answers.refused[0].rfind("BCR2000: BCL 11 ", 0), 0u) << answers.refused[0];
    EXPECT_EQ(shown->Terminate(), 0);
    EXPECT_EQ(shown->Output(), "");
}

// Paced, without the controller's input, a line lost on the way costs every line after it:
// the controller keeps its own count and refuses them, unheard. The send ends with the
// message that it went unchecked, never with one that it worked.
TEST_F(ControllerLinkOverJack, ALineLostInABlindSendLeavesTheRestRefused) {
    ASSERT_NO_FATAL_FAILURE(StartSim(false, false, {"--bcr-drop-line", "142"}));
    ASSERT_TRUE(shown->Click(818, 62));  // the "Midi" tab
    ASSERT_TRUE(shown->Click(823, 551)); // "Send Sysex to  BCR"
    EXPECT_TRUE(shown->Shows("Quorvin", 30s)) << "no end of the send shown";
    EXPECT_FALSE(shown->Shows("Warning", 0ms));
    const std::vector<std::string> lines = LinesSoFar(*sim);
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "BCR2000: the line with BCL index 141 is lost on the way and never "
                        "received"),
              lines.end());
    SetupAnswers answers;
    for (const std::string& line : lines)
        answers.Take(line);
    ASSERT_FALSE(answers.answered.empty()) << shown->Output();
    EXPECT_EQ(answers.answered.back(), kSetupLines - 1);
    // Every line after the lost one refused as out of sequence.
    std::vector<int> later;
    for (const std::string& line : answers.refused) {
        int index = 0;
        if (std::sscanf(line.c_str(), "BCR2000: BCL %d ", &index) == 1 && index > 141 &&
            line.ends_with("error 22 (sequence)"))
            later.push_back(index);
    }
    std::vector<int> expected;
    for (int index = 142; index < kSetupLines; ++index)
        expected.push_back(index);
    EXPECT_EQ(later, expected);
    // So the Randomise button, programmed near the end, stays as ".init" left it.
    EXPECT_EQ(ShownControl(*sim, "button 48"), "");
    EXPECT_NE(ShownControl(*sim, "encoder 33"), "") << "programmed before the lost line";
    EXPECT_TRUE(shown->KeysTo("Quorvin", {"Return"}));
    EXPECT_EQ(shown->Terminate(), 0);
    EXPECT_EQ(shown->Output(), "");
}

// The controller takes line 142 and answers it, but the answer is lost on the way, as a
// JACK server loses the messages of a client that is late: the send starts again from the
// file's first line and programs the controller at the second try.
TEST_F(ControllerLinkOverJack, AnAnswerLostOnceIsGotOverBySendingTheFileAgain) {
    ASSERT_NO_FATAL_FAILURE(StartSim(false, true, {"--bcr-lose-answer", "142"}));
    const SetupAnswers answers = SendChecked("Quorvin");
    // The first try stops at line 142, the last programs the whole file. (A server that
    // drops a late client's MIDI, as PipeWire's does now and then, may stop a try earlier
    // or cost one more.)
    const std::vector<std::vector<int>> tries = Tries(answers.answered);
    ASSERT_GE(tries.size(), 2u) << shown->Output();
    EXPECT_LE(tries.size(), 3u);
    EXPECT_EQ(tries.front(), FirstIndexes(int(tries.front().size())));
    EXPECT_LE(tries.front().size(), 142u);
    EXPECT_EQ(tries.back(), FirstIndexes(kSetupLines));
    EXPECT_EQ(answers.refused, std::vector<std::string>{});
    // "The BCR2000 was programmed with 238 lines at the second try: …", no warning.
    EXPECT_TRUE(shown->KeysTo("Quorvin", {"Return"})) << "no end of the send shown";
    ASSERT_NO_FATAL_FAILURE(ExpectProgrammedShowingThePatch());
    EXPECT_EQ(shown->Terminate(), 0);
    EXPECT_EQ(shown->Output(), "");
}

// Lost at every try, the send stops after the third with a warning.
TEST_F(ControllerLinkOverJack, AnAnswerLostEveryTimeStopsTheSendAfterTheThirdTry) {
    ASSERT_NO_FATAL_FAILURE(StartSim(false, true, {"--bcr-lose-answer", "142:always"}));
    const SetupAnswers answers = SendChecked("Warning");
    // Three tries, none past line 142 (a server that drops a late client's MIDI may end
    // one earlier).
    const std::vector<std::vector<int>> tries = Tries(answers.answered);
    ASSERT_EQ(tries.size(), 3u) << shown->Output();
    for (const std::vector<int>& lines : tries) {
        EXPECT_EQ(lines, FirstIndexes(int(lines.size())));
        EXPECT_LE(lines.size(), 142u);
    }
    EXPECT_TRUE(shown->KeysTo("Warning", {"Return"})) << "no warning shown";
    EXPECT_EQ(shown->Terminate(), 0);
    EXPECT_EQ(shown->Output(), "");
}

// MG Delay runs 0-31 on the instrument, as its factory programs use it: program 11 holds
// 11, which the label, the ring and the encoder's range all take as it is, and one detent
// more arrives as 12 (a range of 0-3 clamped it to 3 at the first touch).
TEST_F(ControllerLinkOverJack, MgDelayAboveThreeIsShownAndTurnedAsItIs) {
    ASSERT_NO_FATAL_FAILURE(StartSim(true));
    const std::optional<Dw6000Patch> playing = SynthEditBuffer(*sim);
    ASSERT_TRUE(playing);
    ASSERT_EQ((*playing)[21] & 0x1F, 11) << "program 11 holds MG Delay 11";
    EXPECT_EQ(LabelsNotShowing(*shown, looks, *playing), std::vector<std::string>{});
    const auto values = ControllerValues(*sim);
    ASSERT_TRUE(values && values->contains(21));
    EXPECT_EQ(values->at(21), 11);

    std::this_thread::sleep_for(std::chrono::milliseconds(250)); // past the start-up's round trip
    sim->WriteLine("turn 2 1");                                  // encoder 2 sits under "MG Delay"
    const auto lines = LinesUntil(*sim, [](const std::string& line) {
        return line.rfind("DW-6000: ", 0) == 0 && line.find("MG Delay = ") != std::string::npos;
    });
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("MG Delay = 12"), std::string::npos) << lines.back();
    EXPECT_EQ(shown->Terminate(), 0);
}

TEST_F(ControllerLinkOverJack, ATurnReachesTheSynthesizerAndTheLabelAndNothingIsEchoed) {
    ASSERT_NO_FATAL_FAILURE(StartSim(true));
    const auto values = ControllerValues(*sim);
    ASSERT_TRUE(values && values->contains(37));
    // Away from the end of the range the cutoff stands at.
    const int cutoff = values->at(37);
    const int detents = cutoff < 32 ? 5 : -5;

    // A turn within a round trip of the start-up patch's values may have crossed them and
    // is sent back; one made after that is the controller's own.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    sim->WriteLine("turn 33 " + std::to_string(detents));
    const std::string change = "DW-6000: VCF Cutoff = " + std::to_string(cutoff + detents);
    const auto lines = LinesUntil(*sim, [&](const std::string& line) { return line == change; });
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), change) << shown->Output();
    // Anything echoed would follow within a period or two.
    const auto after = LinesUntil(*sim, ReachedController, 500ms);
    EXPECT_TRUE(std::none_of(after.begin(), after.end(), ReachedController)) << after.front();

    // The cutoff's label shows the new value, and every other label what it showed.
    const std::optional<Dw6000Patch> synthesizer = SynthEditBuffer(*sim);
    ASSERT_TRUE(synthesizer);
    EXPECT_EQ(LabelsNotShowing(*shown, looks, *synthesizer), std::vector<std::string>{});
    EXPECT_EQ(shown->Terminate(), 0);
}

// A synthesizer slow to answer: the patch it sends holds VCF Cutoff as it was before a
// turn made while the request waited. The editor keeps the turn and shows it on the
// controller; the synthesizer took it after it answered, so nothing goes to it again, and
// all three end on it.
TEST_F(ControllerLinkOverJack, AnEditMadeWhileAPatchIsFetchedIsNotUndoneByTheAnswer) {
    ASSERT_NO_FATAL_FAILURE(StartSim(true));
    const auto before = ControllerValues(*sim);
    ASSERT_TRUE(before && before->contains(37));
    const int turnedTo = before->at(37) + (before->at(37) < 32 ? 5 : -5);
    const ParamRow& cutoff = kParamRows[6];
    const Dw6000Patch program23 = Dw6000Sim().Program(Dw6000ProgramFromName("23"));
    ASSERT_NE(turnedTo, program23[cutoff.dumpIndex] & cutoff.mask)
        << "the answer would agree with the turn anyway";

    sim->WriteLine("hold on");
    sim->WriteLine("program 23"); // the editor asks for it; the answer waits
    const auto asked = LinesUntil(*sim, [](const std::string& line) {
        return line.rfind("DW-6000: data save request", 0) == 0;
    });
    ASSERT_FALSE(asked.empty()) << shown->Output();
    sim->WriteLine("turn 33 " + std::to_string(turnedTo - before->at(37)));
    const std::string change = "DW-6000: VCF Cutoff = " + std::to_string(turnedTo);
    const auto taken = LinesUntil(*sim, [&](const std::string& line) { return line == change; });
    ASSERT_FALSE(taken.empty());
    ASSERT_EQ(taken.back(), change);

    // The answer: 35 control changes to the controller, and no parameter change.
    sim->WriteLine("hold off");
    int controls = 0;
    std::vector<std::string> lines = LinesUntil(*sim, [&](const std::string& line) {
        controls += ReachedController(line) ? 1 : 0;
        return controls == kParamCount;
    });
    EXPECT_EQ(controls, kParamCount);
    const std::vector<std::string> after = LinesUntil(*sim, ReachedController, 500ms);
    lines.insert(lines.end(), after.begin(), after.end());
    EXPECT_TRUE(std::none_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.rfind("DW-6000: VCF Cutoff", 0) == 0;
    })) << "sent again";

    const auto values = ControllerValues(*sim);
    ASSERT_TRUE(values);
    ControlChanges onController;
    for (const ParamRow& row : kParamRows)
        onController.emplace_back(row.bcrController, values->at(row.bcrController));
    const std::optional<Dw6000Patch> synthesizer = SynthEditBuffer(*sim);
    ASSERT_TRUE(synthesizer);
    EXPECT_EQ((*synthesizer)[cutoff.dumpIndex] & cutoff.mask, turnedTo);
    EXPECT_EQ(*synthesizer, PatchShown(onController));
    EXPECT_EQ(LabelsNotShowing(*shown, looks, *synthesizer), std::vector<std::string>{});
    EXPECT_EQ(shown->Terminate(), 0);
    EXPECT_EQ(shown->Output(), "");
}

TEST_F(ControllerLinkOverJack, TheControllersRandomiseButtonLeavesAllThreeOnOnePatch) {
    ASSERT_NO_FATAL_FAILURE(StartSim(true));
    // PipeWire may drop a period of MIDI: the button is pressed again there, up to three
    // times. Over JACK 2 nothing may be lost, and one press must do.
    const int presses = UnderPipeWire() ? 3 : 1;
    int controls = 0, parameterChanges = 0;
    for (int press = 0;
         press < presses && (controls < kParamCount || parameterChanges < kParamCount); ++press) {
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
    ASSERT_EQ(controls, kParamCount) << shown->Output();
    ASSERT_EQ(parameterChanges, kParamCount);
    // The button's release sent 0, which draws nothing: one press, one patch.
    const auto isParameterChange = [](const std::string& line) {
        return line.rfind("DW-6000: ", 0) == 0 && line.find(" = ") != std::string::npos;
    };
    const auto after = LinesUntil(*sim, isParameterChange, 500ms);
    EXPECT_TRUE(std::none_of(after.begin(), after.end(), isParameterChange)) << after.back();

    // The controller shows the values the editor drew and sent, and the synthesizer and
    // the editor's labels the same patch.
    const auto values = ControllerValues(*sim);
    ASSERT_TRUE(values);
    ControlChanges onController;
    for (const ParamRow& row : kParamRows) {
        ASSERT_TRUE(values->contains(row.bcrController)) << row.caption;
        const int value = values->at(row.bcrController);
        EXPECT_LE(value, row.maxValue) << row.caption;
        onController.emplace_back(row.bcrController, value);
    }
    const std::optional<Dw6000Patch> synthesizer = SynthEditBuffer(*sim);
    ASSERT_TRUE(synthesizer);
    EXPECT_EQ(*synthesizer, PatchShown(onController));
    EXPECT_EQ(LabelsNotShowing(*shown, looks, *synthesizer), std::vector<std::string>{});
    EXPECT_EQ(shown->Terminate(), 0);
    EXPECT_EQ(shown->Output(), "");
}

} // namespace

// Undo, redo and compare over JACK: the real editor's keys and the simulated controller's
// buttons, checked in the simulated instruments.
class HistoryOverJack : public ControllerLinkOverJack {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartSim(true));
        start = SynthEditBuffer(*sim);
        ASSERT_TRUE(start);
        // Every step below starts from the patch the editor fetched at start-up. On a busy
        // machine that fetch may not have come through: choosing the program that plays
        // makes the editor fetch it again.
        if (!RingsShow(*start)) {
            sim->WriteLine("program 11");
            AwaitStartUp(*sim);
        }
        ASSERT_TRUE(RingsShow(*start)) << shown->Output();
    }

    // Turns "VCF Cutoff" five detents away from where it stands; its value before.
    int TurnCutoff() {
        const auto values = ControllerValues(*sim);
        if (!values || !values->contains(37)) {
            ADD_FAILURE() << "no cutoff on the controller";
            return -1;
        }
        const int cutoff = values->at(37);
        const int detents = cutoff < 32 ? 5 : -5;
        sim->WriteLine("turn 33 " + std::to_string(detents));
        EXPECT_TRUE(SynthSays("VCF Cutoff = " + std::to_string(cutoff + detents)));
        return cutoff;
    }

    // Waits for the cutoff's ring to show value. The controller ignores a value sent within
    // its dead time after the turn, such as an undo's: it goes again once the encoder is
    // still.
    testing::AssertionResult CutoffRingShows(int value) {
        return WaitUntil("the cutoff's ring on " + std::to_string(value), [&] {
            const auto values = ControllerValues(*sim);
            return values && values->at(37) == value;
        });
    }

    // Waits for the simulated DW-6000 to report what it did, as "DW-6000: <what>".
    bool SynthSays(const std::string& what) {
        const std::string line = "DW-6000: " + what;
        const auto lines = LinesUntil(*sim, [&](const std::string& l) { return l == line; });
        return !lines.empty() && lines.back() == line;
    }

    std::optional<Dw6000Patch> start;
};

TEST_F(HistoryOverJack, ATurnUndoneByCtrlZPutsBackTheSynthesizersByteAndTheRing) {
    const int cutoff = TurnCutoff();
    ASSERT_GE(cutoff, 0);
    ASSERT_TRUE(shown->Key("ctrl+z"));
    ASSERT_TRUE(SynthSays("VCF Cutoff = " + std::to_string(cutoff))) << shown->Output();
    EXPECT_EQ(SynthEditBuffer(*sim), start);
    EXPECT_TRUE(CutoffRingShows(cutoff));
    EXPECT_EQ(LabelsNotShowing(*shown, looks, *start), std::vector<std::string>{});

    ASSERT_TRUE(shown->Key("ctrl+y"));
    EXPECT_TRUE(SynthSays("VCF Cutoff = " + std::to_string(cutoff < 32 ? cutoff + 5 : cutoff - 5)));
    EXPECT_EQ(shown->Terminate(), 0);
    EXPECT_EQ(shown->Output(), "");
}

TEST_F(HistoryOverJack, TheControllersUndoButtonDoesWhatCtrlZDoes) {
    const int cutoff = TurnCutoff();
    ASSERT_GE(cutoff, 0);
    sim->WriteLine("click 45");
    ASSERT_TRUE(SynthSays("VCF Cutoff = " + std::to_string(cutoff))) << shown->Output();
    EXPECT_EQ(SynthEditBuffer(*sim), start);
    EXPECT_TRUE(CutoffRingShows(cutoff));
    EXPECT_EQ(shown->Terminate(), 0);
}

TEST_F(HistoryOverJack, AnEditLostToAProgramChosenOnTheSynthesizerComesBackByUndo) {
    ASSERT_GE(TurnCutoff(), 0);
    const std::optional<Dw6000Patch> edited = SynthEditBuffer(*sim);
    ASSERT_TRUE(edited);
    sim->WriteLine("program 27");
    ASSERT_TRUE(SynthSays("data save request: sent the edit buffer"));
    // The editor has the new patch once it has shown it on the controller.
    int controls = 0;
    LinesUntil(*sim, [&](const std::string& line) {
        return ReachedController(line) && ++controls == kParamCount;
    });
    ASSERT_EQ(controls, kParamCount);
    ASSERT_NE(SynthEditBuffer(*sim), edited);

    // The edit goes back as parameter changes: the synthesizer loads no dump.
    ASSERT_TRUE(shown->Key("ctrl+z"));
    EXPECT_TRUE(WaitUntil("the edit back in the edit buffer", [&] {
        return SynthEditBuffer(*sim) == edited;
    })) << shown->Output();
    EXPECT_EQ(LabelsNotShowing(*shown, looks, *edited), std::vector<std::string>{});
    EXPECT_EQ(shown->Terminate(), 0);
}

TEST_F(HistoryOverJack, CompareTogglesTheSynthesizersEditBufferAndLightsTheButton) {
    ASSERT_GE(TurnCutoff(), 0);
    const std::optional<Dw6000Patch> edited = SynthEditBuffer(*sim);
    ASSERT_TRUE(edited);
    const auto lit = [&] {
        sim->WriteLine("show bcr");
        const auto lines = sim->ReadUntil("BCR2000: button 48:");
        return lines && std::any_of(lines->begin(), lines->end(), [](const std::string& line) {
                   return line.rfind("BCR2000: button 47:", 0) == 0 && line.ends_with("LED on");
               });
    };
    for (const auto& [how, expected, on] :
         {std::tuple{"click 47", *start, true}, std::tuple{"ctrl+b", *edited, false},
          std::tuple{"ctrl+b", *start, true}, std::tuple{"click 47", *edited, false}}) {
        SCOPED_TRACE(how);
        if (std::string(how) == "click 47")
            sim->WriteLine(how);
        else
            ASSERT_TRUE(shown->Key(how));
        // A copy: Clang 14 cannot capture a structured binding.
        const Dw6000Patch wanted = expected;
        EXPECT_TRUE(WaitUntil("the edit buffer toggled", [&] {
            return SynthEditBuffer(*sim) == wanted;
        })) << shown->Output();
        const bool shouldLight = on;
        EXPECT_TRUE(WaitUntil(
            "the button's light", [&] { return lit() == shouldLight; }, 2s));
    }
    EXPECT_EQ(shown->Terminate(), 0);
    EXPECT_EQ(shown->Output(), "");
}

namespace {

// The DW-6000 sends nothing when a value is changed on its own panel ("panel" in the
// simulator): the editor learns it by asking for the edit buffer while idle.
TEST_F(HistoryOverJack, AChangeOnTheSynthesizersPanelShowsWithinASecondAndAHalfAsOneStep) {
    const ParamRow& cutoff = kParamRows[6];
    const int before = ((*start)[cutoff.dumpIndex] & cutoff.mask) >> cutoff.shift;
    const int onPanel = before == 12 ? 20 : 12;
    Dw6000Patch changed = *start;
    changed[cutoff.dumpIndex] =
        uint8_t((changed[cutoff.dumpIndex] & ~cutoff.mask) | (onPanel << cutoff.shift));

    sim->WriteLine("panel 6 " + std::to_string(onPanel));
    EXPECT_TRUE(WaitUntil(
        "the ring showing the panel's cutoff", [&] { return RingsShow(changed); }, 1500ms, 50ms))
        << shown->Output();
    EXPECT_EQ(LabelsNotShowing(*shown, looks, changed), std::vector<std::string>{});
    // Polls that find the same patch change nothing: no further step, nothing sent.
    std::this_thread::sleep_for(2500ms);
    const std::vector<std::string> idle = LinesSoFar(*sim);
    EXPECT_TRUE(std::none_of(idle.begin(), idle.end(), ReachedController)) << shown->Output();
    EXPECT_EQ(
        std::count(idle.begin(), idle.end(), "DW-6000: VCF Cutoff = " + std::to_string(before)), 0);

    ASSERT_TRUE(shown->Key("ctrl+z"));
    EXPECT_TRUE(SynthSays("VCF Cutoff = " + std::to_string(before))) << shown->Output();
    EXPECT_EQ(SynthEditBuffer(*sim), start);
    EXPECT_TRUE(WaitUntil(
        "the ring back", [&] { return RingsShow(*start); }, 2s));
    EXPECT_EQ(shown->Terminate(), 0);
    EXPECT_EQ(shown->Output(), "");
}

// Over three seconds of idling after a change on the synthesizer's panel: the data save
// requests the synthesizer heard, and whether the controller then shows the change.
class FollowingThePanelOverJack : public ControllerLinkOverJack {
protected:
    std::pair<std::ptrdiff_t, bool> IdleAfterAPanelChange(bool follow) {
        followPanel = follow;
        StartSim(true);
        if (HasFatalFailure() || !sim)
            return {-1, false};
        const std::optional<Dw6000Patch> before = SynthEditBuffer(*sim);
        if (!before)
            return {-1, false};
        LinesSoFar(*sim);
        const ParamRow& resonance = kParamRows[7];
        const int value = ((*before)[resonance.dumpIndex] & resonance.mask) >> resonance.shift;
        sim->WriteLine("panel 7 " + std::to_string(value == 3 ? 4 : 3));
        std::this_thread::sleep_for(3s);
        const std::vector<std::string> lines = LinesSoFar(*sim);
        const std::optional<Dw6000Patch> after = SynthEditBuffer(*sim);
        return {std::count(lines.begin(), lines.end(),
                           "DW-6000: data save request: sent the edit buffer"),
                after && RingsShow(*after)};
    }
};

TEST_F(FollowingThePanelOverJack, OnTheEditorAsksAboutOnceASecondWhileIdle) {
    const auto [requests, shows] = IdleAfterAPanelChange(true);
    EXPECT_GE(requests, 2);
    EXPECT_LE(requests, 4);
    EXPECT_TRUE(shows);
    EXPECT_EQ(shown->Terminate(), 0);
}

// Turned off in the settings file: nothing asked, the change on the panel stays unseen.
TEST_F(FollowingThePanelOverJack, OffTheEditorAsksNothingWhileIdle) {
    const auto [requests, shows] = IdleAfterAPanelChange(false);
    EXPECT_EQ(requests, 0);
    EXPECT_FALSE(shows);
    EXPECT_EQ(shown->Terminate(), 0);
}

} // namespace
