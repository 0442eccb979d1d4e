#pragma once
// The DW-6000's 26 patch bytes as the rows' values make them: the one form of a patch
// the edit history keeps, compares and restores. Pure, free of Qt.
#include "synth/param_rows.h"

#include <array>
#include <cstdint>
#include <span>

inline constexpr int kPatchByteCount = 26;
using PatchBytes = std::array<uint8_t, kPatchByteCount>;

// Each byte the sum of the values (in position) of the rows that share it. Only the bits
// of each row's mask count, so bits no row holds are 0.
PatchBytes PatchOfValues(std::span<const int32_t, kParamCount> values);

// A row's value, in position, as the patch holds it.
int32_t RowValue(const PatchBytes& patch, int row);
