// A SysEx block from the synthesizer, of any length and any bytes, through the code the
// window runs to keep it, accept it as a patch dump and decode it. The buffer is an
// allocation of exactly its 44 bytes, and the decode reads a copy of exactly the bytes
// kept, so a byte written past the one or read past the other is caught; every value
// decoded lies within its row's bits, and a block whose patch data, up to its closing F7,
// is as long as a dump's gives every row.
#include "fuzz/fuzz_check.h"
#include "synth/dw6000_sysex.h"

#include <algorithm>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const auto buffer = std::make_unique<SysexBuffer>();
    const std::size_t kept = KeepSysexBlock(std::span(data, size), *buffer);
    FUZZ_CHECK(kept <= kSysexBufferSize && kept <= size);
    FUZZ_CHECK(std::equal(buffer->begin(), buffer->begin() + kept, data));
    if (!IsDw6000PatchDump(std::span(buffer->data(), kept)))
        return 0;
    const auto block = std::make_unique<uint8_t[]>(kept);
    std::copy_n(buffer->begin(), kept, block.get());
    const DecodedPatch patch = DecodeDump(std::span(block.get(), kept));
    FUZZ_CHECK(patch.rows >= 0 && patch.rows <= kParamCount);
    FUZZ_CHECK(PatchDataEnd(std::span(block.get(), kept)) < kPatchDumpSize - 1 ||
               patch.rows == kParamCount);
    for (int row = 0; row < kParamCount; ++row) {
        const int32_t value = patch.values[static_cast<std::size_t>(row)];
        FUZZ_CHECK((value & ~kParamRows[static_cast<std::size_t>(row)].mask) == 0);
        FUZZ_CHECK(row < patch.rows || value == 0);
    }
    return 0;
}
