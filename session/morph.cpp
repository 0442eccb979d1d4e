#include "session/morph.h"

#include <algorithm>

bool MorphsByName(int row) {
    return !kParamRows[static_cast<std::size_t>(row)].valueNames.empty();
}

namespace {

// a + (b - a) x position / kMorphLast to the nearest whole number. kMorphLast is odd, so
// the exact value is never halfway between two.
int32_t Between(int32_t a, int32_t b, int position) {
    const int32_t scaled = 2 * (b - a) * position;
    const int32_t rounded = scaled >= 0 ? (scaled + kMorphLast) / (2 * kMorphLast)
                                        : -((-scaled + kMorphLast) / (2 * kMorphLast));
    return a + rounded;
}

} // namespace

PatchBytes Blend(const PatchBytes& a, const PatchBytes& b, int position) {
    position = std::clamp(position, 0, kMorphLast);
    std::array<int32_t, kParamCount> values{};
    for (int row = 0; row < kParamCount; ++row) {
        const int shift = kParamRows[static_cast<std::size_t>(row)].shift;
        const int32_t from = RowValue(a, row) >> shift;
        const int32_t to = RowValue(b, row) >> shift;
        const int32_t plain = MorphsByName(row) ? (2 * position < kMorphLast ? from : to)
                                                : Between(from, to, position);
        values[static_cast<std::size_t>(row)] = plain << shift;
    }
    return PatchOfValues(values);
}
