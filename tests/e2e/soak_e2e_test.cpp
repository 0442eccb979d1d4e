// Two minutes of random use of the real editor over JACK against quorvin-sim, whose
// BCR2000 ignores a value for an encoder it has just turned (its dead time) and turns at
// all four speeds: turns, presses, program changes on the synthesizer and wheel edits on
// the screen, many within the dead time of the turn before. Every pause ends with the
// controller's rings ("show bcr"), the synthesizer ("show dw") and the screen agreeing.
#include "e2e/reference_window.h"
#include "e2e/shown_editor.h"
#include "e2e/sim_editor_fixture.h"
#include "e2e/sim_readings.h"
#include "sim/dw6000_sim.h"
#include "support/tree_paths.h"
#include "synth/param_rows.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kSoakTime = 120s;

class SoakOverJack : public SimEditorTest {
protected:
    SoakOverJack() : SimEditorTest("qvsoak") {}

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartSim({"--bcr-setup", SourcePath("assets/Quorvin.SYX")}));
        ChooseSimPorts();
        ASSERT_NO_FATAL_FAILURE(Show());
        AwaitStartUp(*sim);
    }

    // Waits until the controller's rings and the editor's labels show the synthesizer's
    // patch; what differs when they do not within a few seconds (the window may take a
    // wheel's notches a moment after they were turned, on a loaded machine).
    std::vector<std::string> AllThreeDiffer() {
        std::vector<std::string> differing;
        WaitUntil(
            "the rings and the labels showing the synthesizer's patch",
            [&] {
                differing = {"no reading"};
                const auto synthesizer = SynthEditBufferFields(*sim);
                const auto values = ControllerValues(*sim);
                if (!synthesizer || !values)
                    return false;
                differing.clear();
                for (const ParamRow& row : kParamRows) {
                    const int held = ((*synthesizer)[row.dumpIndex] & row.mask) >> row.shift;
                    const int shown = values->at(row.bcrController);
                    if (shown != held)
                        differing.push_back(std::string(row.caption) + ": ring " +
                                            std::to_string(shown) + ", synthesizer " +
                                            std::to_string(held));
                }
                if (differing.empty())
                    differing = LabelsNotShowing(*shown, looks, *synthesizer, 500ms);
                return differing.empty();
            },
            10s, 200ms);
        return differing;
    }

    ReferenceWindow looks;
};

TEST_F(SoakOverJack, RandomUseEndsEveryPauseWithRingsScreenAndSynthesizerAgreeing) {
    // The encoders of the set-up file, as "show bcr" lists them.
    std::vector<int> encoders;
    sim->WriteLine("show bcr");
    const auto shownControls = sim->ReadUntil("BCR2000: button 48:");
    ASSERT_TRUE(shownControls);
    for (const std::string& line : *shownControls)
        if (int number = 0; std::sscanf(line.c_str(), "BCR2000: encoder %d:", &number) == 1)
            encoders.push_back(number);
    ASSERT_FALSE(encoders.empty());

    std::mt19937 random(41);
    const auto pick = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    const Clock::time_point end = Clock::now() + kSoakTime;
    for (int pause = 1; Clock::now() < end; ++pause) {
        std::vector<std::string> since;
        for (int action = pick(8, 20); action > 0; --action) {
            const int kind = pick(0, 19);
            std::string what;
            if (kind < 11) {
                const int detents = pick(1, 6) * (pick(0, 1) ? 1 : -1);
                what = "turn " +
                       std::to_string(encoders[std::size_t(pick(0, int(encoders.size()) - 1))]) +
                       " " + std::to_string(detents) + " " + std::to_string(pick(1, 4));
                sim->WriteLine(what);
            } else if (kind < 15) {
                const ParamRow& row = kParamRows[std::size_t(pick(0, kParamCount - 1))];
                const QPoint label = looks.Place(QString::fromLatin1(row.label)).center();
                const int notches = pick(1, 3) * (pick(0, 1) ? 1 : -1);
                what = "wheel " + std::to_string(notches) + " over " + row.caption;
                ASSERT_TRUE(shown->Wheel(label.x(), label.y(), notches)) << what;
            } else if (kind < 16) {
                what = "program " + Dw6000ProgramName(pick(0, 63));
                sim->WriteLine(what);
            } else {
                // Randomise, undo, redo, or a key of the upper row.
                const int button = kind == 16   ? 48
                                   : kind == 17 ? 45
                                   : kind == 18 ? 46
                                                : pick(33, 40);
                what = "click " + std::to_string(button);
                sim->WriteLine(what);
            }
            since.push_back(what);
            std::this_thread::sleep_for(std::chrono::milliseconds(pick(20, 150)));
        }
        std::string actions;
        for (const std::string& line : since)
            actions += "\n  " + line;
        ASSERT_EQ(AllThreeDiffer(), std::vector<std::string>{})
            << "at pause " << pause << ", after:" << actions;
    }
    EXPECT_EQ(shown->Terminate(), 0);
    EXPECT_EQ(shown->Output(), "");
}

} // namespace
