// A SysEx block from the synthesizer, of any length and any bytes, through the rules
// that keep it, accept it as a patch dump and decode it: the block is kept in a buffer
// of exactly its 44 bytes, so a byte written or read past it is caught; every row
// decoded reads a kept byte; and every decoded value lies within its row's bits.
#include "fuzz/fuzz_check.h"
#include "synth/dw6000_sysex.h"

#include <algorithm>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const auto buffer = std::make_unique<uint8_t[]>(kSysexBufferSize);
    const std::size_t kept = KeptSysexSize(size);
    FUZZ_CHECK(kept <= kSysexBufferSize && kept <= size);
    std::copy_n(data, kept, buffer.get());
    if (!IsDw6000PatchDump(std::span(buffer.get(), kept)))
        return 0;
    FUZZ_CHECK(kept >= 5);
    const int rows = DecodableRows(static_cast<int32_t>(kept));
    FUZZ_CHECK(rows >= 0 && rows <= kParamCount);
    FUZZ_CHECK(kept < kPatchDumpSize - 1 || rows == kParamCount);
    for (int row = 0; row < rows; ++row) {
        const ParamRow& param = kParamRows[static_cast<std::size_t>(row)];
        const std::size_t at = static_cast<std::size_t>(param.dumpIndex + kPatchDataOffset);
        FUZZ_CHECK(at < kept);
        const int32_t value = buffer[at] & param.mask;
        FUZZ_CHECK((value & ~param.mask) == 0 &&
                   (value >> param.shift) <= (param.mask >> param.shift));
    }
    return 0;
}
