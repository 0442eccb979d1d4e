// The envelope graphs read back as rows: every row value, drawn and read back, is itself,
// under either polarity of the VCF envelope; values no row draws are clamped.
#include "screen_edit/envelope_edit.h"
#include "synth/param_rows.h"
#include "widgets/envelope_geometry.h"

#include <gtest/gtest.h>

namespace {

TEST(EnvelopeEdit, EveryRowValueDrawnAndReadBackIsItselfUnderBothPolarities) {
    for (const int32_t polarity : {0, 0x20}) {
        const int32_t start = VcfStartLevel(polarity);
        for (std::size_t k = 0; k < kRowIndexes.size(); ++k) {
            for (int32_t v = 0; v <= 31; ++v) {
                SCOPED_TRACE(testing::Message() << "polarity " << polarity << " index "
                                                << kRowIndexes[k] << " value " << v);
                // The other rows at the far end, so a value read into the wrong row shows.
                EnvelopeRowValues rows;
                rows.fill(31 - v);
                rows[k] = v;
                const std::array<int, 8> drawn = DrawnEnvelope(rows, start);
                EXPECT_EQ(drawn[kRowIndexes[k]], ShownEnvelopeValue(kRowIndexes[k], v));
                EXPECT_EQ(drawn[7], start);
                EXPECT_EQ(drawn[1], 31 - start);
                EXPECT_EQ(RowsFromGraph(drawn), rows);
            }
        }
    }
}

// What is drawn: a longer time is a wider segment, a higher level a higher point, and
// "Invert" turns the VCF envelope's start and peak upside down (the 178 x 117 VCF graph,
// Max 32).
TEST(EnvelopeEdit, TheDrawingFollowsTheRowsAndInvertFlipsStartAndPeak) {
    EnvelopeRowValues rows{0, 0, 0, 0, 0, 0};
    const auto points = [&](int32_t start) {
        return EnvelopePoints(178, 117, 32, DrawnEnvelope(rows, start));
    };
    for (int32_t v = 1; v <= 31; ++v) {
        const EnvPoints before = points(0);
        rows = {v, v, v, v, v, v};
        const EnvPoints after = points(0);
        EXPECT_GT(after[1].x, before[1].x) << "attack " << v;
        EXPECT_GT(after[2].x - after[1].x, before[2].x - before[1].x) << "decay " << v;
        EXPECT_LT(after[2].y, before[2].y) << "break point " << v;
        EXPECT_LT(after[4].x, before[4].x) << "release " << v;
    }
    EXPECT_EQ(points(VcfStartLevel(0))[0].y, 116);
    EXPECT_EQ(points(VcfStartLevel(0))[1].y, 4);
    EXPECT_EQ(points(VcfStartLevel(0x20))[0].y, 4);
    EXPECT_EQ(points(VcfStartLevel(0x20))[1].y, 116);
}

TEST(EnvelopeEdit, GraphValuesNoRowDrawsAreClamped) {
    struct Case {
        int32_t index, shown, row;
    };
    const Case cases[] = {
        {0, 32, 0},  {2, 32, 0},  {6, 40, 0}, {4, -1, 31}, // times: past full scale, below 0
        {3, 32, 31}, {5, 99, 31}, {3, -5, 0},              // levels
        {0, 0, 31},  {6, 31, 0},  {5, 0, 0},  {3, 31, 31}, // the ends of the range
    };
    for (const Case& c : cases)
        EXPECT_EQ(RowValueFromShown(c.index, c.shown), c.row)
            << "index " << c.index << " shown " << c.shown;
}

// The rows found by their slots: attack to release of each envelope, in table order.
TEST(EnvelopeEdit, EachGraphIsDrivenBySixRowsOfItsEnvelope) {
    const auto vcf = EnvelopeRows(EnvelopeGraph::Vcf);
    const auto vca = EnvelopeRows(EnvelopeGraph::Vca);
    for (std::size_t k = 0; k < kRowIndexes.size(); ++k) {
        EXPECT_EQ(std::string(kParamRows[vcf[k]].caption).rfind("VCF", 0), 0u) << vcf[k];
        EXPECT_EQ(std::string(kParamRows[vca[k]].caption).rfind("VCA", 0), 0u) << vca[k];
        if (k > 0) {
            EXPECT_GT(vcf[k], vcf[k - 1]);
            EXPECT_GT(vca[k], vca[k - 1]);
        }
    }
}

} // namespace
