// Any bytes heard on any input while the instruments are looked for, read as a DW-6000's
// and a BCR2000's answer: no byte read past the message, a device number within 0-15 and a
// version of printable text only; and no message is both.
#include "fuzz/fuzz_check.h"
#include "instrument_finder/identity.h"

#include <algorithm>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const auto message = std::make_unique<uint8_t[]>(size);
    std::copy_n(data, size, message.get());
    const std::span bytes(message.get(), size);
    const bool dw6000 = IsDw6000Id(bytes);
    const auto bcr = ReadBcr2000Id(bytes);
    FUZZ_CHECK(!(dw6000 && bcr));
    if (bcr) {
        FUZZ_CHECK(bcr->device >= 0 && bcr->device < 16);
        FUZZ_CHECK(bcr->version.size() + 8 == size);
        FUZZ_CHECK(std::all_of(bcr->version.begin(), bcr->version.end(),
                               [](char c) { return c >= 0x20 && c < 0x7F; }));
    }
    return 0;
}
