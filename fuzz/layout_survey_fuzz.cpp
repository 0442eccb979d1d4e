// Any bytes from the controller, cut into messages at each 0xF7, through the layout's
// survey. A name read belongs to memory 1-32 and has no blank at either end and at most
// 24 characters; the survey is complete only with all 32 names; what it finds names a
// memory exactly when the layout is stored, and one that holds the layout's name.
#include "controller/layout_memory.h"
#include "fuzz/fuzz_check.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    LayoutSurvey survey;
    std::vector<uint8_t> message;
    for (std::size_t k = 0; k < size; ++k) {
        message.push_back(data[k]);
        if (data[k] != 0xF7)
            continue;
        if (const std::optional<PresetNameAnswer> name = ParsePresetName(message)) {
            FUZZ_CHECK(name->memory >= 1 && name->memory <= kBcrMemoryCount);
            FUZZ_CHECK(name->name.size() <= 24);
            FUZZ_CHECK(name->name.empty() ||
                       (name->name.front() != ' ' && name->name.back() != ' '));
        }
        survey.Received(message);
        message.clear();
    }
    FUZZ_CHECK(!survey.Complete() || survey.NamesComplete());
    for (const int remembered : {0, 1, 32}) {
        const LayoutFinding found = survey.Finding(remembered);
        const bool stored =
            found.kind == LayoutFinding::Stored || found.kind == LayoutFinding::Active;
        FUZZ_CHECK(stored == (found.memory != 0));
        if (stored)
            FUZZ_CHECK(survey.MemoryNames()[static_cast<std::size_t>(found.memory - 1)] ==
                       LayoutName());
    }
    return 0;
}
