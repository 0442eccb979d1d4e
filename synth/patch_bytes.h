#pragma once
// The DW-6000's 26 patch bytes: the one form of a patch the synthesizer link loads and
// reads back, the edit history keeps and the library stores. Pure, free of Qt.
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

// The bits of each byte that some row holds. The others carry no parameter of the panel,
// but an instrument may keep data there (a waveform expansion keeps its wave bank in
// byte 1 bits 6-5 and byte 2 bit 6), so they are never rebuilt from the rows.
inline constexpr std::array<uint8_t, kPatchByteCount> kRowBits = [] {
    std::array<uint8_t, kPatchByteCount> bits{};
    for (const ParamRow& row : kParamRows)
        bits[static_cast<std::size_t>(row.dumpIndex)] |= static_cast<uint8_t>(row.mask);
    return bits;
}();

// The byte with the rows' bits taken from rows and every other bit from kept.
inline uint8_t WithRowBits(uint8_t kept, uint8_t rows, int byte) {
    const uint8_t owned = kRowBits[static_cast<std::size_t>(byte)];
    return static_cast<uint8_t>((kept & ~owned) | (rows & owned));
}

// The patch as the rows make it: every bit no row holds 0.
inline PatchBytes RowBitsOf(PatchBytes patch) {
    for (int byte = 0; byte < kPatchByteCount; ++byte)
        patch[static_cast<std::size_t>(byte)] &= kRowBits[static_cast<std::size_t>(byte)];
    return patch;
}
