#pragma once
// An envelope graph read back as parameter rows: the inverse of what the patch display
// draws for them. Pure rules, free of Qt and of the window, so that what a dragged marker
// sends is exactly what the graph will show for it afterwards.
#include "synth/patch_pictures.h"

#include <array>
#include <cstdint>

// The graph values a row drives, in the order of the rows: attack, decay, break point,
// slope, sustain, release.
inline constexpr std::array<int32_t, 6> kRowIndexes{0, 2, 3, 4, 5, 6};

// One row value (0-31) for each of kRowIndexes.
using EnvelopeRowValues = std::array<int32_t, 6>;

// The eight graph values for these row values: each as the patch display shows it, the
// start and end level (index 7) at startLevel and the peak (index 1) at 31 - startLevel.
std::array<int, 8> DrawnEnvelope(const EnvelopeRowValues& rows, int32_t startLevel);

// The row value a graph value at index stands for: a level as it is, a time reversed.
// A value no row value draws (the graph's full scale 32, or past it) is clamped to 0-31.
int32_t RowValueFromShown(int32_t index, int32_t shown);

// The row values the eight graph values stand for.
EnvelopeRowValues RowsFromGraph(const std::array<int, 8>& graph);

// The rows of the parameter table that drive graph's kRowIndexes, in that order.
std::array<int32_t, 6> EnvelopeRows(EnvelopeGraph graph);
