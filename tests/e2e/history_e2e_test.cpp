// Randomise and undo of the real editor over JACK, pressed on the simulated controller,
// checked from the synthesizer's edit buffer; and a long run of random use after which the
// controller and the synthesizer always agree once things settle.
#include "e2e/shown_editor.h"
#include "e2e/sim_editor_fixture.h"
#include "e2e/sim_readings.h"
#include "sim/dw6000_patch.h"
#include "sim/dw6000_sim.h"
#include "support/tree_paths.h"
#include "synth/param_rows.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

class UseOverJack : public SimEditorTest {
protected:
    UseOverJack() : SimEditorTest("qvuse") {}

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartSim({"--bcr-setup", SourcePath("assets/Quorvin.SYX")}));
        ChooseSimPorts();
        ASSERT_NO_FATAL_FAILURE(Show());
        // On a busy machine JACK may lose the start-up request: a program chosen on the
        // synthesizer's panel makes the editor ask again.
        bool asked = bool(sim->ReadUntil("DW-6000: data save request"));
        for (int attempt = 0; attempt < 3 && !asked; ++attempt) {
            sim->WriteLine("program 11");
            asked = bool(sim->ReadUntil("DW-6000: data save request", 3s));
        }
        ASSERT_TRUE(asked) << shown->Output();
        ASSERT_TRUE(WaitUntil("the controller showing the patch played", [&] {
            return Disagreements().empty();
        })) << testing::PrintToString(Disagreements());
    }

    // The rows whose value on the controller differs from the synthesizer's edit buffer,
    // as "VCF Cutoff: controller 12, synthesizer 40".
    std::vector<std::string> Disagreements() {
        const auto controls = ControllerValues(*sim);
        const auto synth = SynthEditBufferBytes(*sim);
        if (!controls || !synth)
            return {"no reading"};
        std::vector<std::string> differing;
        for (int row = 0; row < kParamCount; ++row) {
            const auto control = controls->find(kParamRows[row].bcrController);
            const ParamRow& param = kParamRows[row];
            const int held = ((*synth)[param.dumpIndex] & param.mask) >> param.shift;
            if (control == controls->end() || control->second != held)
                differing.push_back(std::string(Dw6000Fields()[std::size_t(row)].name) +
                                    ": controller " +
                                    (control == controls->end() ? std::string("none")
                                                                : std::to_string(control->second)) +
                                    ", synthesizer " + std::to_string(held));
        }
        return differing;
    }
    // Waits until the edit buffer holds patch.
    testing::AssertionResult Holds(const std::string& what, const Dw6000Patch& patch) {
        return WaitUntil("the edit buffer holding " + what,
                         [&] { return SynthEditBufferBytes(*sim) == patch; });
    }
    // The encoders of the set-up file, from "show bcr": encoder number to controller.
    std::map<int, int> Encoders() {
        sim->WriteLine("show bcr");
        std::map<int, int> encoders;
        const auto lines = sim->ReadUntil("BCR2000: button 48:");
        for (const std::string& line : lines ? *lines : std::vector<std::string>()) {
            int number = 0, controller = 0;
            if (std::sscanf(line.c_str(), "BCR2000: encoder %d: CC %d", &number, &controller) == 2)
                encoders[number] = controller;
        }
        return encoders;
    }

    const Dw6000Sim reference;
};

TEST_F(UseOverJack, TheControllersUndoTakesBackRandomise) {
    const Dw6000Patch before = reference.EditBuffer();
    sim->WriteLine("click 48");
    ASSERT_TRUE(WaitUntil("a random patch in the edit buffer",
                          [&] { return SynthEditBufferBytes(*sim) != before; }));
    sim->WriteLine("click 45");
    EXPECT_TRUE(Holds("the patch before Randomise", before));
}

// The travel encoder, turned fast, from the edit (a random patch) to Compare's reference
// (the patch fetched at start) and back; kept, one undo on the controller brings the edit
// back. "Keep" is clicked on the "Edit" page, whose panel starts at (734, 78).
TEST_F(UseOverJack, TheTravelEncoderMovesTheSynthesizerBetweenTheEditAndTheReference) {
    constexpr int kMorphEncoder = 56;
    constexpr int kKeepX = 784, kKeepY = 421;
    const Dw6000Patch b = reference.EditBuffer();
    sim->WriteLine("click 48");
    Dw6000Patch a{};
    ASSERT_TRUE(WaitUntil("a random patch in the edit buffer, shown on the controller", [&] {
        const auto held = SynthEditBufferBytes(*sim);
        a = held ? *held : b;
        return a != b && Disagreements().empty();
    }));

    sim->WriteLine("turn " + std::to_string(kMorphEncoder) + " 200");
    EXPECT_TRUE(Holds("the reference", b));
    sim->WriteLine("turn " + std::to_string(kMorphEncoder) + " -200");
    EXPECT_TRUE(Holds("the edit", a));

    sim->WriteLine("turn " + std::to_string(kMorphEncoder) + " 200");
    ASSERT_TRUE(Holds("the reference", b));
    ASSERT_TRUE(shown->Click(kKeepX, kKeepY));
    // Kept, the reference is the new start of the travel: turning back moves nothing.
    std::this_thread::sleep_for(300ms);
    sim->WriteLine("turn " + std::to_string(kMorphEncoder) + " -200");
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(SynthEditBufferBytes(*sim), b);
    sim->WriteLine("click 45");
    EXPECT_TRUE(Holds("the edit after undoing the kept travel", a));
    EXPECT_TRUE(WaitUntil("the controller showing it", [&] { return Disagreements().empty(); }))
        << testing::PrintToString(Disagreements());
}

// Random use with pauses: after every pause the controller shows what the synthesizer
// holds, row by row. The actions since the pause before are named when they do not.
TEST_F(UseOverJack, RandomUseLeavesBothInstrumentsAgreeing) {
    std::vector<int> encoders;
    for (const auto& [number, controller] : Encoders())
        encoders.push_back(number);
    ASSERT_FALSE(encoders.empty());
    std::mt19937 random(6000);
    const auto pick = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    std::vector<std::string> since;
    for (int pause = 1; pause <= 6; ++pause) {
        for (int action = 0; action < 15; ++action) {
            const int kind = pick(0, 9);
            std::string line;
            if (kind < 6) {
                const int detents = pick(-6, 6);
                line = "turn " +
                       std::to_string(encoders[std::size_t(pick(0, int(encoders.size()) - 1))]) +
                       " " + std::to_string(detents == 0 ? 1 : detents);
            } else if (kind == 6) {
                line = "program " + Dw6000ProgramName(pick(0, 63));
            } else {
                line = kind == 7 ? "click 48" : kind == 8 ? "click 45" : "click 46";
            }
            sim->WriteLine(line);
            since.push_back(line);
            std::this_thread::sleep_for(std::chrono::milliseconds(pick(20, 120)));
        }
        std::this_thread::sleep_for(500ms);
        std::vector<std::string> differing;
        WaitUntil(
            "both instruments agreeing",
            [&] {
                differing = Disagreements();
                return differing.empty();
            },
            5s, 200ms);
        std::string actions;
        for (const std::string& line : since)
            actions += "\n  " + line;
        ASSERT_EQ(differing, std::vector<std::string>{})
            << "at pause " << pause << ", after:" << actions;
        since.clear();
    }
}

} // namespace
