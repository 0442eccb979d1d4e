// A random patch: every parameter a value within its range, shown and sent to both
// instruments.
#include "app/tf_midi.h"

#include <chrono>
#include <random>

void TfMidi::Randomise() {
    // Seeded afresh from the clock on every run: nothing of an earlier run carries over.
    const auto ticks =
        static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    std::seed_seq seed{static_cast<uint32_t>(ticks), static_cast<uint32_t>(ticks >> 32)};
    std::mt19937 generator(seed);

    std::array<int32_t, kParamCount> values{};
    for (int row = 0; row < kParamCount; ++row) {
        const ParamRow& param = kParamRows[static_cast<std::size_t>(row)];
        std::uniform_int_distribution<int32_t> draw(0, param.maxValue);
        values[static_cast<std::size_t>(row)] = draw(generator) << param.shift;
    }
    Session().Apply(PatchChange::Whole(PatchOfValues(values)), ChangeSource::Randomise);
}

void TfMidi::Label17Click() {
    Randomise();
}
