// The controller's port returning what the editor sends it, over JACK: the simulated
// BCR2000 in mode S-3 (what it receives goes straight out again), or a thru on the JACK
// server that leads the editor's controller output back to its controller input. A
// screen edit and a turn each send a bounded number of messages, both instruments and
// the screen end on the edited value, and the "Midi" page says what the port does.
#include "e2e/reference_window.h"
#include "e2e/shown_editor.h"
#include "e2e/sim_editor_fixture.h"
#include "e2e/sim_readings.h"
#include "support/e2e_harness.h"
#include "support/jack_thru.h"
#include "support/tree_paths.h"
#include "synth/param_rows.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

enum class Loop { None, S3Thru, JackThru };

constexpr int kCutoffRow = 6;
constexpr int kCutoffEncoder = 33;

class ControllerLoopOverJack : public SimEditorTest, public testing::WithParamInterface<Loop> {
protected:
    ControllerLoopOverJack() : SimEditorTest("qvloop") {}

    void SetUp() override {
        std::vector<std::string> options = {"--bcr-setup", SourcePath("assets/Quorvin.SYX")};
        if (GetParam() == Loop::S3Thru)
            options.push_back("--s3-thru");
        ASSERT_NO_FATAL_FAILURE(StartSim(options));
        ChooseSimPorts();
        ASSERT_NO_FATAL_FAILURE(Show());
        AwaitStartUp(*sim);
        if (GetParam() == Loop::JackThru) {
            // The editor's own controller ports, as connected to the simulator's.
            const auto editorOut = JackConnections(ports.controllerIn);
            const auto editorIn = JackConnections(ports.controllerOut);
            ASSERT_EQ(editorOut.size(), 1u);
            ASSERT_EQ(editorIn.size(), 1u);
            thru.emplace("qvloop-thru-" + std::to_string(getpid()));
            ASSERT_TRUE(thru->Active());
            ASSERT_TRUE(thru->Route(editorOut[0], thru->Sink()));
            ASSERT_TRUE(thru->Route(thru->Source(), editorIn[0]));
            // A program chosen on the synthesizer brings its patch, all of which goes to
            // the controller and comes back.
            sim->WriteLine("program 11");
            AwaitStartUp(*sim);
        }
        LinesSoFar(*sim);
    }

    // What the instruments received since the last call, once the editor has had the
    // time to answer anything it would: the synthesizer's parameter changes of the row,
    // and the control changes the controller took for its encoder.
    struct Received {
        long synth = 0, controller = 0;
    };
    Received ReceivedSince(const std::string& row, int encoder) {
        std::this_thread::sleep_for(1s);
        const std::vector<std::string> lines = LinesSoFar(*sim);
        const std::string toSynth = "DW-6000: " + row + " = ";
        const std::string toController = "BCR2000: encoder " + std::to_string(encoder) + " \u2190 ";
        return {std::ranges::count_if(
                    lines, [&](const std::string& l) { return l.rfind(toSynth, 0) == 0; }),
                std::ranges::count_if(
                    lines, [&](const std::string& l) { return l.rfind(toController, 0) == 0; })};
    }

    Dw6000Patch BothInstrumentsAgree() { return InstrumentsAndLabelsAgree(*sim, *shown, looks); }

    static int Plain(const Dw6000Patch& patch, int row) {
        const ParamRow& r = kParamRows[row];
        return (patch[r.dumpIndex] & r.mask) >> r.shift;
    }

    // Whether the "Midi" page shows the note on the loop: its orange text, below "Find
    // Instruments", where nothing else is orange.
    bool MidiPageShowsTheLoop() {
        if (!shown->Click(818, 62)) // the "Midi" tab
            return false;
        std::this_thread::sleep_for(300ms);
        const QImage page = shown->Capture();
        int orange = 0;
        for (int y = 560; y < 710 && y < page.height(); ++y)
            for (int x = 734; x < 934 && x < page.width(); ++x) {
                const QColor c = page.pixelColor(x, y);
                orange += c.red() > 150 && c.green() > c.red() * 35 / 100 &&
                          c.green() < c.red() * 65 / 100 && c.blue() < c.red() / 2;
            }
        return orange > 20;
    }

    ReferenceWindow looks;
    std::optional<JackThru> thru;
};

TEST_P(ControllerLoopOverJack, AScreenEditAndATurnSendABoundedNumberOfMessages) {
    const Dw6000Patch before = BothInstrumentsAgree();
    const int cutoff = Plain(before, kCutoffRow);
    constexpr int kNotches = 3;
    const int notches = cutoff < 32 ? kNotches : -kNotches;
    const QPoint label = looks.Place("lEnc37").center();
    ASSERT_TRUE(shown->Wheel(label.x(), label.y(), notches));
    const Received edit = ReceivedSince("VCF Cutoff", kCutoffEncoder);
    // At most two messages to each instrument for each change, and then none.
    EXPECT_LE(edit.synth, 2 * kNotches);
    EXPECT_LE(edit.controller, 2 * kNotches);
    const Received later = ReceivedSince("VCF Cutoff", kCutoffEncoder);
    EXPECT_EQ(later.synth + later.controller, 0);
    EXPECT_EQ(Plain(BothInstrumentsAgree(), kCutoffRow), cutoff + notches);

    const int detents = cutoff < 32 ? -2 : 2;
    sim->WriteLine("turn " + std::to_string(kCutoffEncoder) + " " + std::to_string(detents));
    const Received turn = ReceivedSince("VCF Cutoff", kCutoffEncoder);
    EXPECT_EQ(turn.synth, 1);
    EXPECT_LE(turn.controller, 2);
    EXPECT_EQ(Plain(BothInstrumentsAgree(), kCutoffRow), cutoff + notches + detents);

    EXPECT_EQ(MidiPageShowsTheLoop(), GetParam() != Loop::None);
    EXPECT_EQ(shown->Terminate(), 0);
    EXPECT_EQ(shown->Output(), "");
}

INSTANTIATE_TEST_SUITE_P(Routes, ControllerLoopOverJack,
                         testing::Values(Loop::None, Loop::S3Thru, Loop::JackThru),
                         [](const testing::TestParamInfo<Loop>& route) {
                             return route.param == Loop::None     ? "NoLoop"
                                    : route.param == Loop::S3Thru ? "ControllerInModeS3"
                                                                  : "JackThru";
                         });

} // namespace
