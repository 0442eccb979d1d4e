// The editor and the simulated instruments over JACK, seen from the instruments' side and
// on the editor's window: the patch fetched at start-up and on a program change reaches
// the controller and the value labels, and a click on "Randomise" leaves the synthesizer
// with the patch the controller and the labels show.
#include "e2e/reference_window.h"
#include "e2e/shown_editor.h"
#include "e2e/sim_editor_fixture.h"
#include "e2e/sim_readings.h"
#include "sim/dw6000_patch.h"
#include "sim/dw6000_sim.h"
#include "support/e2e_harness.h"
#include "support/sim_process.h"
#include "support/tree_paths.h"
#include "synth/param_rows.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// What the controller showed for each control change: its log names the control it
// moved, which the factory preset ties to a controller number on channel 1.
std::optional<std::pair<int, int>> ShownOnController(const std::string& line) {
    const std::string arrow = " \u2190 ";
    const std::size_t at = line.find(arrow);
    for (const auto& [prefix, firstController] :
         {std::pair{std::string("BCR2000: encoder "), 0}, {std::string("BCR2000: button "), 32}})
        if (line.rfind(prefix, 0) == 0 && at != std::string::npos)
            return std::pair{firstController + std::stoi(line.substr(prefix.size())),
                             std::stoi(line.substr(at + arrow.size()))};
    int controller = 0, value = 0;
    if (std::sscanf(line.c_str(), "BCR2000: CC %d = %d", &controller, &value) == 2)
        return std::pair{controller, value};
    return std::nullopt;
}

// The next count control changes the simulated controller receives, and the number
// of parameter changes the synthesizer logged meanwhile.
struct Traffic {
    ControlChanges controls;
    int parameterChanges = 0;
    std::vector<std::string> parameterLines; // "VCF Cutoff = 40", in the order they came
    bool dumpRequested = false;
};
Traffic Await(SimProcess& sim, std::size_t controls, int parameterChanges = 0) {
    Traffic seen;
    while (seen.controls.size() < controls || seen.parameterChanges < parameterChanges) {
        const auto line = sim.ReadUntil("", std::chrono::seconds(3));
        if (!line)
            break;
        const std::string& text = line->back();
        if (const auto shown = ShownOnController(text))
            seen.controls.push_back(*shown);
        else if (text.rfind("DW-6000: data save request", 0) == 0)
            seen.dumpRequested = true;
        else if (text.find(" = ") != std::string::npos && text.rfind("DW-6000: ", 0) == 0) {
            ++seen.parameterChanges;
            seen.parameterLines.push_back(text);
        }
    }
    return seen;
}

// Whether a step's traffic came whole: a control change for every row, in row order, and
// where the step changes parameters, each row's parameter change with the value its
// control change shows.
bool Whole(const Traffic& seen, int parameterChanges) {
    if (seen.controls.size() != std::size_t(kParamCount) ||
        seen.parameterChanges < parameterChanges)
        return false;
    for (int row = 0; row < kParamCount; ++row)
        if (seen.controls[row].first != kParamRows[row].bcrController)
            return false;
    if (parameterChanges == 0)
        return true;
    for (int row = 0; row < kParamCount; ++row) {
        const Dw6000Field& field = Dw6000Fields()[row];
        const auto code = static_cast<uint8_t>(seen.controls[row].second << field.Shift());
        const std::string change = std::string(field.name) + " = " + field.Text(code);
        if (seen.parameterLines[row].find(change) == std::string::npos)
            return false;
    }
    return true;
}

// Reads what the simulated instruments print until they have been quiet for 800 ms: longer
// than the half second after which the editor asks for a dump again.
void LetPass(SimProcess& sim) {
    while (sim.ReadUntil("", std::chrono::milliseconds(800))) {
    }
}

// Under PipeWire a client late in its cycle loses that period's MIDI, and no xrun tells
// of it. There a step whose traffic does not come whole (seen, the step's first traffic)
// is made again (again()), three times in all at most; the checks that follow hold the
// last traffic to what is right. What is still on its way of the step before is let pass
// first, or a message lost early in it would shift every later count by the messages of
// the step before's tail. Over JACK 2 nothing may be lost: the first traffic is judged.
Traffic Complete(SimProcess& sim, Traffic seen, const std::function<void()>& again,
                 int parameterChanges = 0) {
    for (int attempt = 1; UnderPipeWire() && attempt < 3 && !Whole(seen, parameterChanges);
         ++attempt) {
        LetPass(sim);
        again();
        seen = Await(sim, kParamCount, parameterChanges);
    }
    return seen;
}

// The control changes that show a patch, one per row in row order.
ControlChanges FeedbackOf(const Dw6000Patch& patch) {
    ControlChanges expected;
    for (const ParamRow& row : kParamRows)
        expected.emplace_back(row.bcrController, (patch[row.dumpIndex] & row.mask) >> row.shift);
    return expected;
}

class SynthLinkOverJack : public SimEditorTest {
protected:
    SynthLinkOverJack() : SimEditorTest("qvsynth") {}

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartSim());
        ChooseSimPorts();
    }

    // A synthesizer like the simulated one: its programs start alike on every run.
    const Dw6000Sim reference;
    ReferenceWindow looks;
};

TEST_F(SynthLinkOverJack, TheSynthesizersPatchIsShownAtStartUpAndOnAProgramChange) {
    ASSERT_NO_FATAL_FAILURE(Show());
    // Asked for before any retry: the retry's program change asks as well.
    const Traffic first = Await(*sim, kParamCount);
    EXPECT_TRUE(first.dumpRequested) << "no request at start-up";
    // Program 11 is the one playing: choosing it again asks for the same patch.
    const Traffic startUp = Complete(*sim, first, [&] { sim->WriteLine("program 11"); });
    EXPECT_EQ(startUp.controls, FeedbackOf(reference.EditBuffer())) << shown->Output();
    EXPECT_EQ(LabelsNotShowing(*shown, looks, reference.EditBuffer()), std::vector<std::string>{});

    // A start-up request answered after the half second its second try waits for is asked
    // again, and that answer is shown too: it is let pass before the next program.
    LetPass(*sim);
    const auto choose23 = [&] { sim->WriteLine("program 23"); };
    choose23();
    const Dw6000Patch& program23 = reference.Program(Dw6000ProgramFromName("23"));
    const Traffic chosen = Complete(*sim, Await(*sim, kParamCount), choose23);
    EXPECT_TRUE(chosen.dumpRequested);
    EXPECT_EQ(chosen.controls, FeedbackOf(program23));
    EXPECT_NE(chosen.controls, startUp.controls);
    EXPECT_EQ(LabelsNotShowing(*shown, looks, program23), std::vector<std::string>{});

    EXPECT_EQ(shown->Terminate(), 0);
    EXPECT_EQ(shown->Output(), "");
}

TEST_F(SynthLinkOverJack, AClickOnRandomiseLeavesTheSynthesizerWithThePatchTheEditorShows) {
    ASSERT_NO_FATAL_FAILURE(Show());
    ASSERT_EQ(Complete(*sim, Await(*sim, kParamCount), [&] { sim->WriteLine("program 11"); })
                  .controls.size(),
              std::size_t(kParamCount));

    // A start-up request answered after the half second its second try waits for is asked
    // again, and that answer is shown too: it is let pass before the click, or its
    // control changes would be taken for the click's.
    LetPass(*sim);
    // Inside "Randomise", at 632, 244 on the panel.
    const auto click = [&] { shown->Click(650, 251); };
    click();
    const Traffic random =
        Complete(*sim, Await(*sim, kParamCount, kParamCount), click, kParamCount);
    ASSERT_EQ(random.controls.size(), std::size_t(kParamCount)) << shown->Output();
    EXPECT_EQ(random.parameterChanges, kParamCount);
    for (int row = 0; row < kParamCount; ++row) {
        EXPECT_EQ(random.controls[row].first, kParamRows[row].bcrController);
        EXPECT_LE(random.controls[row].second, kParamRows[row].maxValue) << "row " << row;
    }
    const std::optional<Dw6000Patch> synthesizer = SynthEditBuffer(*sim);
    ASSERT_TRUE(synthesizer);
    EXPECT_EQ(*synthesizer, PatchShown(random.controls));
    EXPECT_EQ(LabelsNotShowing(*shown, looks, *synthesizer), std::vector<std::string>{});

    EXPECT_EQ(shown->Terminate(), 0);
    EXPECT_EQ(shown->Output(), "");
}

// A MIDI client that stops hearing, as a JACK client of PipeWire 0.3's that a port set up
// while another closed put into an error state: here the editor's first client, from 2.5 s
// after it was made on (QUORVIN_JACK_DEAF_AFTER_MS). A value changed on the synthesizer's
// panel then reaches nothing; the editor, whose polls of the panel go unanswered, makes
// its client again within a few seconds, and the change reaches the controller.
TEST_F(SynthLinkOverJack, ADeafClientIsMadeAgainAndHearsTheSynthesizerAgain) {
    qputenv("QUORVIN_JACK_DEAF_AFTER_MS", "2500");
    ASSERT_NO_FATAL_FAILURE(Show());
    qunsetenv("QUORVIN_JACK_DEAF_AFTER_MS");
    const ParamRow& cutoff = kParamRows[6];
    const auto shows = [&](int value) {
        const auto controls = ControllerValues(*sim);
        if (!controls)
            return false;
        const auto at = controls->find(cutoff.bcrController);
        return at != controls->end() && at->second == value;
    };
    // The cutoff changed on the panel, again and again, until a change does not reach the
    // controller within a second and a half: the client is deaf.
    int value = (reference.EditBuffer()[cutoff.dumpIndex] & cutoff.mask) >> cutoff.shift;
    bool deaf = false;
    auto changedAt = std::chrono::steady_clock::now();
    for (int change = 0; change < 20 && !deaf; ++change) {
        value = value == 12 ? 20 : 12;
        sim->WriteLine("panel 6 " + std::to_string(value));
        changedAt = std::chrono::steady_clock::now();
        deaf = !WaitUntil(
            "the controller showing the panel's cutoff", [&] { return shows(value); },
            std::chrono::milliseconds(1500), std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(deaf) << "the client never stopped hearing\n" << shown->Output();
    // Three seconds of polls unanswered, then a new client that asks again.
    EXPECT_TRUE(WaitUntil(
        "the controller showing the panel's cutoff", [&] { return shows(value); },
        std::chrono::seconds(15), std::chrono::milliseconds(200)))
        << shown->Output();
    EXPECT_LT(std::chrono::steady_clock::now() - changedAt, std::chrono::seconds(8));
    EXPECT_EQ(shown->Terminate(), 0);
    EXPECT_EQ(shown->Output(), "");
}

// A synthesizer on MIDI channel 5, the channel in the settings: the patch is fetched at
// start-up and a turn of the controller reaches it as a parameter change, whether it takes
// SysEx with 30 whatever its channel or with 34 only. The second is asked in 30 first, and
// then in 34.
class SynthChannelOverJack : public SimEditorTest {
protected:
    SynthChannelOverJack() : SimEditorTest("qvchan") {}

    void FetchedAndEdited(bool onChannel);
};

void SynthChannelOverJack::FetchedAndEdited(bool onChannel) {
    std::vector<std::string> options = {"--channel", "5", "--bcr-setup",
                                        SourcePath("assets/Quorvin.SYX")};
    if (onChannel)
        options.push_back("--sysex-on-channel");
    ASSERT_NO_FATAL_FAILURE(StartSim(options));
    editor.WriteIni(
        DevicesIni(ports.synthOut, ports.synthIn, ports.controllerOut, ports.controllerIn) +
        "SynthChannel=5\n");
    ASSERT_NO_FATAL_FAILURE(Show());
    const Dw6000Sim reference(Dw6000Settings{.channel = 5});
    const Traffic startUp =
        Complete(*sim, Await(*sim, kParamCount), [&] { sim->WriteLine("program 11"); });
    EXPECT_TRUE(startUp.dumpRequested);
    // The programmed controller names its controls by number, not by the factory preset's
    // controller: the values, row by row, are the patch's.
    const auto values = [](const ControlChanges& controls) {
        std::vector<int> shown;
        for (const auto& control : controls)
            shown.push_back(control.second);
        return shown;
    };
    EXPECT_EQ(values(startUp.controls), values(FeedbackOf(reference.EditBuffer())))
        << shown->Output();

    const ParamRow& cutoff = kParamRows[6];
    const int value = (reference.EditBuffer()[cutoff.dumpIndex] & cutoff.mask) >> cutoff.shift;
    const int detent = value < cutoff.maxValue ? 1 : -1;
    sim->WriteLine("turn 33 " + std::to_string(detent));
    const std::string change = "DW-6000: VCF Cutoff = " + std::to_string(value + detent);
    const auto lines = LinesUntil(*sim, [&](const std::string& line) { return line == change; });
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), change) << shown->Output();
    EXPECT_NE(editor.ReadIni().find(onChannel ? "SynthSysex=3n\n" : "SynthSysex=30\n"),
              std::string::npos)
        << editor.ReadIni();
    EXPECT_EQ(shown->Terminate(), 0);
}

TEST_F(SynthChannelOverJack, ASynthesizerOnChannel5Taking30IsFetchedAndEdited) {
    FetchedAndEdited(false);
}

TEST_F(SynthChannelOverJack, ASynthesizerOnChannel5Taking34IsFetchedAndEdited) {
    FetchedAndEdited(true);
}

} // namespace
