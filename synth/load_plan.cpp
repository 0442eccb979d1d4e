/*
 * Works out the bytes an edit buffer holds after a load and turns them into parameter changes.
 * LoadedPatch merges held and wanted, WholeLoadPlan sends every merged byte, and LoadPlan leaves
 * out bytes the buffer is known to hold already.
 */
#include "synth/load_plan.h"

PatchBytes LoadedPatch(const HeldPatch& held, const PatchBytes& wanted, OtherBits bits) {
    // With Wanted, held plays no part, not even its known bits.
    if (bits == OtherBits::Wanted)
        return wanted;
    PatchBytes loaded{};
    for (int byte = 0; byte < kPatchByteCount; ++byte) {
        const auto at = static_cast<std::size_t>(byte);
        // A known byte passes held's and wanted's values to WithRowBits for this byte; an unknown
        // byte takes wanted's whole.
        loaded[at] =
            held.known.test(at) ? WithRowBits(held.bytes[at], wanted[at], byte) : wanted[at];
    }
    return loaded;
}

std::vector<ParamChangeMsg> WholeLoadPlan(const HeldPatch& held, const PatchBytes& wanted,
                                          int nibble, OtherBits bits) {
    const PatchBytes loaded = LoadedPatch(held, wanted, bits);
    std::vector<ParamChangeMsg> plan;
    for (int byte = 0; byte < kPatchByteCount; ++byte)
        plan.push_back(ParamChangeMessage(byte, loaded[static_cast<std::size_t>(byte)], nibble));
    return plan;
}

std::vector<ParamChangeMsg> LoadPlan(const HeldPatch& held, const PatchBytes& wanted, int nibble,
                                     OtherBits bits) {
    const PatchBytes loaded = LoadedPatch(held, wanted, bits);
    std::vector<ParamChangeMsg> plan;
    for (int byte = 0; byte < kPatchByteCount; ++byte) {
        const auto at = static_cast<std::size_t>(byte);
        // A byte is skipped only when it is known and equal to its loaded value, so with nothing
        // known all 26 are sent.
        if (held.known.test(at) && held.bytes[at] == loaded[at])
            continue;
        plan.push_back(ParamChangeMessage(byte, loaded[at], nibble));
    }
    return plan;
}

int FirstDifference(const PatchBytes& a, const PatchBytes& b) {
    // The lowest differing index is returned; -1 comes only for equal patches.
    for (int byte = 0; byte < kPatchByteCount; ++byte)
        if (a[static_cast<std::size_t>(byte)] != b[static_cast<std::size_t>(byte)])
            return byte;
    return -1;
}
