/*
 * Converts between an envelope's six row values and the eight values its graph draws, and finds
 * the parameter rows driving each value. RowsFromGraph reads back only the six indexes
 * DrawnEnvelope fills from rows; indexes 1 and 7 come from the start level alone.
 */
#include "screen_edit/envelope_edit.h"

#include "synth/param_rows.h"

#include <algorithm>

namespace {
constexpr int32_t kTop = 31;
constexpr int32_t kStartIndex = 7;
constexpr int32_t kPeakIndex = 1;
} // namespace

std::array<int, 8> DrawnEnvelope(const EnvelopeRowValues& rows, int32_t startLevel) {
    std::array<int, 8> graph{};
    for (std::size_t k = 0; k < kRowIndexes.size(); ++k)
        graph[kRowIndexes[k]] = ShownEnvelopeValue(kRowIndexes[k], rows[k]);
    graph[kStartIndex] = startLevel;
    graph[kPeakIndex] = kTop - startLevel;
    return graph;
}

int32_t RowValueFromShown(int32_t index, int32_t shown) {
    // Indexes 3 and 5 are levels, kept as shown; the rest are times, drawn reversed: shown 10 at
    // index 2 gives 21, shown 32 gives -1, clamped to 0.
    const bool level = index == 3 || index == 5;
    return std::clamp(level ? shown : kTop - shown, 0, kTop);
}

EnvelopeRowValues RowsFromGraph(const std::array<int, 8>& graph) {
    EnvelopeRowValues rows{};
    for (std::size_t k = 0; k < kRowIndexes.size(); ++k)
        rows[k] = RowValueFromShown(kRowIndexes[k], graph[kRowIndexes[k]]);
    return rows;
}

std::array<int32_t, 6> EnvelopeRows(EnvelopeGraph graph) {
    std::array<int32_t, 6> rows{};
    // -1 stays where no usable row drives that index.
    rows.fill(-1);
    for (int32_t row = 0; row < kParamCount; ++row) {
        const EnvelopeTarget target = EnvelopeTargetOf(kParamRows[row].envelopeSlot);
        if (target.graph != graph || !target.usable)
            continue;
        const auto k = std::find(kRowIndexes.begin(), kRowIndexes.end(), target.index);
        rows[static_cast<std::size_t>(k - kRowIndexes.begin())] = row;
    }
    return rows;
}
