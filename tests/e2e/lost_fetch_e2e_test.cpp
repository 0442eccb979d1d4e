// A patch request the simulated DW-6000 never answers, then turns of the controller and
// programs chosen on the synthesizer's panel, over JACK: after each program change the
// synthesizer holds exactly the program chosen, as its memory holds it, and the editor's
// labels show it.
#include "e2e/reference_window.h"
#include "e2e/shown_editor.h"
#include "e2e/sim_editor_fixture.h"
#include "e2e/sim_readings.h"
#include "sim/dw6000_patch.h"
#include "sim/dw6000_sim.h"
#include "support/sim_process.h"
#include "support/tree_paths.h"
#include "synth/param_rows.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

class LostFetchOverJack : public SimEditorTest {
protected:
    LostFetchOverJack() : SimEditorTest("qvlost") {}

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartSim(
            {"--bcr-setup", SourcePath("assets/Quorvin.SYX"), "--drop-data-request", "1"}));
        ChooseSimPorts();
    }

    const Dw6000Sim reference;
    ReferenceWindow looks;
};

TEST_F(LostFetchOverJack, AfterAProgramChangeTheSynthesizerHoldsTheProgramChosen) {
    ASSERT_NO_FATAL_FAILURE(Show());
    ASSERT_TRUE(sim->ReadUntil("DW-6000: ignored F0 42 30 04 10 F7 (dropped")) << shown->Output();
    // The second try half a second later is answered; on a machine so busy that JACK
    // lost the first request, the one dropped was that try, and a program chosen asks.
    if (!sim->ReadUntil("DW-6000: data save request: sent", 3s))
        sim->WriteLine("program 11");
    AwaitStartUp(*sim);

    struct Step {
        int encoder;
        int row;
        int detents;
        const char* program;
    };
    for (const Step& step : {Step{33, 6, 5, "42"}, Step{34, 7, 3, "43"}}) {
        SCOPED_TRACE(step.program);
        const ParamRow& row = kParamRows[std::size_t(step.row)];
        const auto values = ControllerValues(*sim);
        ASSERT_TRUE(values && values->contains(row.bcrController));
        const int before = values->at(row.bcrController);
        const int detents = before + step.detents <= row.maxValue ? step.detents : -step.detents;
        // After a round trip of the last patch's values, the turn is the controller's own.
        std::this_thread::sleep_for(250ms);
        sim->WriteLine("turn " + std::to_string(step.encoder) + " " + std::to_string(detents));
        const auto turned = LinesUntil(*sim, [&](const std::string& line) {
            return line.rfind("DW-6000: ", 0) == 0 &&
                   line.find(" = " + std::to_string(before + detents)) != std::string::npos;
        });
        ASSERT_FALSE(turned.empty()) << shown->Output();

        sim->WriteLine(std::string("program ") + step.program);
        ASSERT_TRUE(sim->ReadUntil("DW-6000: data save request: sent")) << shown->Output();
        AwaitStartUp(*sim);
        // Past the answer timeout, for anything the editor would send late; the editor,
        // following the panel, asks again meanwhile.
        const auto past = std::chrono::steady_clock::now() + 1200ms;
        LinesUntil(
            *sim, [&](const std::string&) { return std::chrono::steady_clock::now() >= past; },
            1200ms);

        const int program = Dw6000ProgramFromName(step.program);
        EXPECT_EQ(SynthEditBufferBytes(*sim), reference.Program(program));
        EXPECT_EQ(SynthProgram(*sim, program), reference.Program(program));
        EXPECT_EQ(LabelsNotShowing(*shown, looks, reference.Program(program)),
                  std::vector<std::string>{});
    }
    EXPECT_EQ(shown->Terminate(), 0);
    EXPECT_EQ(shown->Output(), "");
}

} // namespace
