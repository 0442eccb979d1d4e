/*
 * Builds and reads the synthesizer's System Exclusive messages as fixed byte arrays. The builders
 * share one header that carries the format byte from FormatByte. The readers check a block's
 * header, keep a bounded copy of it, and decode rows from the patch data up to its closing F7.
 */
#include "synth/dw6000_sysex.h"

#include <algorithm>

namespace {

// Only the low four bits of nibble reach the byte, so 17 gives 0x31, the same as 1.
uint8_t FormatByte(int nibble) {
    return static_cast<uint8_t>(0x30 | (nibble & 0x0F));
}

bool IsStatus(uint8_t byte) {
    return byte >= 0x80;
}

} // namespace

std::array<uint8_t, 6> DumpRequestMessage(int nibble) {
    return {0xF0, 0x42, FormatByte(nibble), 0x04, 0x10, 0xF7};
}

ParamChangeMsg ParamChangeMessage(int byte, uint8_t value, int nibble) {
    // Number and value are each cut to seven bits so neither can be a status byte: a value of 0x85
    // goes out as 0x05.
    return {0xF0,
            0x42,
            FormatByte(nibble),
            0x04,
            0x41,
            static_cast<uint8_t>(byte & 0x7F),
            static_cast<uint8_t>(value & 0x7F),
            0xF7};
}

// The size test comes first, so the indexing and back() that follow stay in range.
bool IsWholeDw6000Dump(std::span<const uint8_t> message) {
    // The header as any block of a dump has it, then what makes the block whole.
    return message.size() == kPatchDumpSize && message[0] == 0xF0 && IsDw6000PatchDump(message) &&
           message.back() == kSysexEnd &&
           std::none_of(message.begin() + kPatchDataOffset, message.end() - 1, IsStatus);
}

std::size_t KeptSysexSize(std::size_t blockSize) {
    return std::min(blockSize, kSysexBufferSize);
}

std::size_t KeepSysexBlock(std::span<const uint8_t> block, SysexBuffer& buffer) {
    const std::size_t kept = KeptSysexSize(block.size());
    // Only kept bytes are written, so past a shorter block the buffer still holds what an earlier,
    // longer block left.
    std::copy_n(block.begin(), kept, buffer.begin());
    return kept;
}

bool IsDw6000PatchDump(std::span<const uint8_t> block) {
    return block.size() >= 5 && block[1] == 0x42 && (block[2] & 0xF0) == 0x30 && block[3] == 0x04 &&
           block[4] == 0x40;
}

int DecodableRows(int32_t blockSize) {
    int rows = 0;
    // A row fits while its block position is below blockSize: in a 31-byte block, a dump without
    // its F7, byte 25 sits at 30, so every row fits.
    while (rows < kParamCount && kParamRows[rows].dumpIndex + kPatchDataOffset < blockSize)
        ++rows;
    return rows;
}

std::size_t PatchDataEnd(std::span<const uint8_t> block) {
    // A block no longer than its header has no patch data; returning its size gives DecodableRows
    // 0.
    if (block.size() <= kPatchDataOffset)
        return block.size();
    const auto end = std::find(block.begin() + kPatchDataOffset, block.end(), kSysexEnd);
    // Without an F7, find gives the block's end; either end is capped at kPatchDumpSize.
    return std::min(static_cast<std::size_t>(end - block.begin()), std::size_t{kPatchDumpSize});
}

DecodedPatch DecodeDump(std::span<const uint8_t> block) {
    DecodedPatch patch;
    patch.rows = DecodableRows(static_cast<int32_t>(PatchDataEnd(block)));
    for (int row = 0; row < patch.rows; ++row) {
        const ParamRow& param = kParamRows[static_cast<std::size_t>(row)];
        // The index is in range because PatchDataEnd never exceeds the block's size. The value
        // stays in position: mask 0x60 on 0x45 gives 0x40.
        patch.values[static_cast<std::size_t>(row)] =
            block[static_cast<std::size_t>(param.dumpIndex + kPatchDataOffset)] & param.mask;
    }
    return patch;
}

Dw6000Dump MakeDump(const PatchBytes& patch, int nibble) {
    // The elements after the five listed start at zero, then take the patch bytes and the closing
    // F7.
    Dw6000Dump dump{0xF0, 0x42, FormatByte(nibble), 0x04, 0x40};
    std::copy(patch.begin(), patch.end(), dump.begin() + kPatchDataOffset);
    dump.back() = kSysexEnd;
    return dump;
}

PatchBytes PatchOfDump(const Dw6000Dump& dump) {
    PatchBytes patch;
    std::copy_n(dump.begin() + kPatchDataOffset, kPatchByteCount, patch.begin());
    return patch;
}
