// Editing on the editor's window over JACK, seen from the instruments' side: the mouse
// wheel over a value label and a marker dragged on an envelope graph, by xdotool on the
// real window, leave the simulated DW-6000 and the simulated BCR2000's rings on exactly
// the values the labels show.
#include "e2e/reference_window.h"
#include "e2e/shown_editor.h"
#include "e2e/sim_editor_fixture.h"
#include "e2e/sim_readings.h"
#include "screen_edit/envelope_edit.h"
#include "support/e2e_harness.h"
#include "support/sim_process.h"
#include "support/tree_paths.h"
#include "synth/param_rows.h"
#include "widgets/envelope_geometry.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

const std::string kSetupFile = SourcePath("assets/Quorvin.SYX");

class ScreenEditOverJack : public SimEditorTest {
protected:
    ScreenEditOverJack() : SimEditorTest("qvscr") {}

    // A controller programmed from the shipped file; the editor shown on the display, its
    // start-up patch on both instruments.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartSim({"--bcr-setup", kSetupFile}));
        ChooseSimPorts();
        ASSERT_NO_FATAL_FAILURE(Show());
        AwaitStartUp(*sim);
        const auto patch = SynthEditBuffer(*sim);
        ASSERT_TRUE(patch);
        before = *patch;
    }

    // Reads both instruments once the editor has been quiet for a second: the
    // synthesizer's patch, which the controller's rings and the editor's labels must
    // show too.
    Dw6000Patch BothInstrumentsAgree() {
        LinesUntil(
            *sim, [](const std::string&) { return false; }, 1s);
        return InstrumentsAndLabelsAgree(*sim, *shown, looks);
    }

    static int Plain(const Dw6000Patch& patch, int row) {
        const ParamRow& r = kParamRows[row];
        return (patch[r.dumpIndex] & r.mask) >> r.shift;
    }

    ReferenceWindow looks;
    Dw6000Patch before{};
};

TEST_F(ScreenEditOverJack, TheWheelOverVcfCutoffMovesTheSynthesizerAndTheRing) {
    constexpr int kCutoff = 6;
    const int cutoff = Plain(before, kCutoff);
    // Away from the end of the range the cutoff stands at.
    const int notches = cutoff < 32 ? 5 : -5;
    const QPoint label = looks.Place("lEnc37").center();
    ASSERT_TRUE(shown->Wheel(label.x(), label.y(), notches));

    const std::string change = "DW-6000: VCF Cutoff = " + std::to_string(cutoff + notches);
    const auto lines = LinesUntil(*sim, [&](const std::string& line) { return line == change; });
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), change) << shown->Output();
    EXPECT_EQ(Plain(BothInstrumentsAgree(), kCutoff), cutoff + notches);
    EXPECT_EQ(shown->Terminate(), 0);
    EXPECT_EQ(shown->Output(), "");
}

TEST_F(ScreenEditOverJack, AMarkerDraggedOnTheVcaGraphMovesTheSynthesizerAndTheRings) {
    // The VCA envelope as the graph draws the start-up patch, and its sustain's start.
    const auto rows = EnvelopeRows(EnvelopeGraph::Vca);
    EnvelopeRowValues values{};
    for (std::size_t k = 0; k < rows.size(); ++k)
        values[k] = Plain(before, rows[k]);
    const QRect graph = looks.Place("VCAadsr");
    const EnvPoints points =
        EnvelopePoints(graph.width(), graph.height(), 32, DrawnEnvelope(values, 0));
    constexpr int kSustainStart = 3;
    ASSERT_EQ(IsMouseOnMarker(points, 3, points[kSustainStart].x, points[kSustainStart].y),
              kSustainStart)
        << "another marker lies over it";
    // Up when the sustain is low, down when it is high: 20 pixels are some five steps.
    constexpr int kSlope = 3, kSustain = 4; // their places among the graph's rows
    const int dy = values[kSustain] < 16 ? -20 : 20;
    const QPoint from = graph.topLeft() + QPoint(points[kSustainStart].x, points[kSustainStart].y);
    ASSERT_TRUE(shown->Drag(from, from + QPoint(0, dy)));

    // The sustain moved, and reached both instruments and its label; the slope stayed.
    const Dw6000Patch after = BothInstrumentsAgree();
    const int sustain = Plain(before, rows[kSustain]), moved = Plain(after, rows[kSustain]);
    EXPECT_TRUE(dy < 0 ? moved >= sustain + 4 : moved <= sustain - 4) << sustain << " to " << moved;
    EXPECT_EQ(Plain(after, rows[kSlope]), Plain(before, rows[kSlope]));
    EXPECT_EQ(shown->Terminate(), 0);
}

} // namespace
