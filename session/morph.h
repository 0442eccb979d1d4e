#pragma once
// Travelling between two patches on one control: end A, the edit being made, and end B,
// the patch it travels to. Pure and free of Qt.
#include "synth/patch_bytes.h"

#include <cstddef>
#include <cstdint>
#include <optional>

// The positions of the travel: 0 is A, kMorphLast is B.
inline constexpr int kMorphLast = 127;

// A row whose values are names (a waveform, an octave, a switch) has no values between
// two of them: it takes A's below the middle and B's from the middle on.
bool MorphsByName(int row);

// The patch at position (clamped to 0-kMorphLast): every other row A + (B - A) x
// position / kMorphLast, rounded to the nearest. Bits no row holds are 0, as in a patch
// the rows make.
PatchBytes Blend(const PatchBytes& a, const PatchBytes& b, int position);

// The steps of a travel on their way to the synthesizer. A parameter change takes
// kMessageUs on the cable, so a step of k changed bytes keeps the wire busy k times that.
// A move while a step is on the wire waits as the one pending step, and a later move
// replaces it: the synthesizer always ends on the last position, never an older one.
class MorphSteps {
public:
    // 8 bytes at 31 250 baud, 10 bits a byte.
    static constexpr int64_t kMessageUs = 2560;

    // The position the control was moved to at nowUs (a steady clock's microseconds):
    // the position to send now, or nothing while the wire is busy (it waits).
    std::optional<int> Move(int position, int64_t nowUs);
    // The step sent at nowUs went as `messages` parameter changes.
    void Sent(std::size_t messages, int64_t nowUs);
    // When the waiting step may go; nothing when none waits.
    std::optional<int64_t> WaitingDue() const;
    // The waiting position, taken, once the wire is free at nowUs.
    std::optional<int> Due(int64_t nowUs);

    // The position last moved to.
    int Position() const { return position; }

private:
    int position = 0;
    std::optional<int> waiting;
    int64_t freeAtUs = 0;
};
