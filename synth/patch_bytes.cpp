/*
 * Packs the rows' values into the 26 patch bytes by each row's byte and mask, and reads one row's
 * masked bits back.
 */
#include "synth/patch_bytes.h"

PatchBytes PatchOfValues(std::span<const int32_t, kParamCount> values) {
    PatchBytes patch{};
    for (int row = 0; row < kParamCount; ++row) {
        const ParamRow& r = kParamRows[row];
        patch[r.dumpIndex] = static_cast<uint8_t>(patch[r.dumpIndex] | (values[row] & r.mask));
    }
    return patch;
}

int32_t RowValue(const PatchBytes& patch, int row) {
    const ParamRow& r = kParamRows[row];
    return patch[r.dumpIndex] & r.mask;
}
