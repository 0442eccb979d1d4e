// A controller set-up file of any bytes through the splitter. Every message handed out
// lies within the file, ends at an 0xF7 and starts at an 0xF0 or at the file's first
// byte, with no 0xF0 after its start; each 0xF7 of the file ends exactly one message, in
// file order. A file is refused only when a message is longer than the port can send.
// (Messages may overlap: an 0xF7 after another sends again from the same 0xF0, so the
// total handed out can exceed the file.)
#include "controller/setup_file_split.h"
#include "fuzz/fuzz_check.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::span<const uint8_t> file(data, size);
    const auto ends = static_cast<std::size_t>(std::count(file.begin(), file.end(), 0xF7));
    std::vector<SetupMessage> messages;
    try {
        messages = SplitSetupFile(file);
    } catch (const ESetupFileError&) {
        FUZZ_CHECK(size > kMaxSetupMessageLength);
        return 0;
    }
    FUZZ_CHECK(messages.size() == ends);
    std::size_t previousEnd = 0;
    for (std::size_t k = 0; k < messages.size(); ++k) {
        const SetupMessage& m = messages[k];
        FUZZ_CHECK(m.length >= 1 && m.length <= kMaxSetupMessageLength);
        FUZZ_CHECK(m.position < size && m.length <= size - m.position);
        const std::size_t end = m.position + m.length - 1;
        FUZZ_CHECK(file[end] == 0xF7);
        FUZZ_CHECK(k == 0 || end > previousEnd);
        previousEnd = end;
        FUZZ_CHECK(file[m.position] == 0xF0 || m.position == 0);
        FUZZ_CHECK(std::find(file.begin() + static_cast<std::ptrdiff_t>(m.position) + 1,
                             file.begin() + static_cast<std::ptrdiff_t>(end),
                             0xF0) == file.begin() + static_cast<std::ptrdiff_t>(end));
    }
    return 0;
}
