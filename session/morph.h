#pragma once
// Travelling between two patches on one control: end A, the edit being made, and end B,
// the patch it travels to. Pure and free of Qt.
#include "session/paced_steps.h"
#include "synth/patch_bytes.h"

// The positions of the travel: 0 is A, kMorphLast is B.
inline constexpr int kMorphLast = 127;

// A row whose values are names (a waveform, an octave, a switch) has no values between
// two of them: it takes A's below the middle and B's from the middle on.
bool MorphsByName(int row);

// The patch at position (clamped to 0-kMorphLast): every other row A + (B - A) x
// position / kMorphLast, rounded to the nearest. Bits no row holds are 0, as in a patch
// the rows make.
PatchBytes Blend(const PatchBytes& a, const PatchBytes& b, int position);

// The positions of a travel on their way to the synthesizer, the newest waiting one
// replacing the others.
using MorphSteps = PacedSteps<int>;
