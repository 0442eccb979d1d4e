#include "synth/dw6000_sysex.h"

#include <algorithm>

uint8_t ParamChangeByte(int32_t value, int32_t partner, int32_t partnerValue) {
    return static_cast<uint8_t>(partner >= 0 ? value + partnerValue : value);
}

void SetParamChange(ParamChangeMsg& message, int32_t dumpIndex, uint8_t patchByte) {
    message[5] = static_cast<uint8_t>(dumpIndex);
    message[6] = patchByte;
}

std::size_t KeptSysexSize(std::size_t blockSize) {
    return std::min(blockSize, kSysexBufferSize);
}

std::size_t KeepSysexBlock(std::span<const uint8_t> block, SysexBuffer& buffer) {
    const std::size_t kept = KeptSysexSize(block.size());
    std::copy_n(block.begin(), kept, buffer.begin());
    return kept;
}

bool IsDw6000PatchDump(std::span<const uint8_t> block) {
    constexpr uint8_t kHeader[] = {0x42, 0x30, 0x04, 0x40};
    return block.size() >= 5 &&
           std::equal(std::begin(kHeader), std::end(kHeader), block.begin() + 1);
}

int DecodableRows(int32_t blockSize) {
    int rows = 0;
    while (rows < kParamCount && kParamRows[rows].dumpIndex + kPatchDataOffset < blockSize)
        ++rows;
    return rows;
}

std::size_t PatchDataEnd(std::span<const uint8_t> block) {
    if (block.size() <= kPatchDataOffset)
        return block.size();
    const auto end = std::find(block.begin() + kPatchDataOffset, block.end(), kSysexEnd);
    return std::min(static_cast<std::size_t>(end - block.begin()), std::size_t{kPatchDumpSize});
}

DecodedPatch DecodeDump(std::span<const uint8_t> block) {
    DecodedPatch patch;
    patch.rows = DecodableRows(static_cast<int32_t>(PatchDataEnd(block)));
    for (int row = 0; row < patch.rows; ++row) {
        const ParamRow& param = kParamRows[static_cast<std::size_t>(row)];
        patch.values[static_cast<std::size_t>(row)] =
            block[static_cast<std::size_t>(param.dumpIndex + kPatchDataOffset)] & param.mask;
    }
    return patch;
}
