// Any file's bytes through the library's reader: every dump found is a whole DW-6000
// dump, and the dumps and skipped messages together never outnumber the bytes.
#include "fuzz/fuzz_check.h"
#include "library/syx_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const SyxContents contents = ReadSyxDumps(std::span(data, size));
    FUZZ_CHECK(contents.skipped >= 0);
    FUZZ_CHECK(contents.dumps.size() * kPatchDumpSize +
                   static_cast<std::size_t>(contents.skipped) <=
               size);
    for (const Dw6000Dump& dump : contents.dumps)
        FUZZ_CHECK(IsWholeDw6000Dump(dump));
    return 0;
}
