#pragma once
// What a patch costs to put into the synthesizer. The DW-6000 loads no dump: a patch
// reaches its edit buffer as parameter changes, one per byte, each carrying the whole
// byte. Pure byte logic, free of Qt.
#include "synth/dw6000_sysex.h"
#include "synth/patch_bytes.h"

#include <bitset>
#include <vector>

// What the synthesizer's edit buffer is known to hold: each byte as last read from it or
// sent to it. A byte not known (nothing read yet, or a program change since) is sent
// whole when a patch is loaded.
struct HeldPatch {
    PatchBytes bytes{};
    std::bitset<kPatchByteCount> known;

    bool AllKnown() const { return known.all(); }
    bool operator==(const HeldPatch&) const = default;
};

// Whose bits a load carries where no row holds them.
enum class OtherBits {
    // As the synthesizer holds them: a patch the rows make (an edit, an undo, Compare) has
    // none of its own, and an instrument's data there must survive it.
    Held,
    // The patch's own: a stored patch (the library's, a bank) is loaded whole, as it was
    // read from the instrument it came from.
    Wanted,
};

// The bytes the edit buffer holds once wanted is loaded over held: the rows' bits from
// wanted, every other bit as bits says (wanted's own, where held knows nothing).
PatchBytes LoadedPatch(const HeldPatch& held, const PatchBytes& wanted,
                       OtherBits bits = OtherBits::Held);

// A parameter change for every byte of wanted loaded over held, in byte order, with
// format byte 3n (dw6000_sysex.h): what held says cannot be trusted for a whole patch,
// since the synthesizer tells nothing of its own panel's edits.
std::vector<ParamChangeMsg> WholeLoadPlan(const HeldPatch& held, const PatchBytes& wanted,
                                          int nibble = 0, OtherBits bits = OtherBits::Held);

// One parameter change for each byte that a load of wanted changes or that held does not
// know, in byte order, with format byte 3n (dw6000_sysex.h).
std::vector<ParamChangeMsg> LoadPlan(const HeldPatch& held, const PatchBytes& wanted,
                                     int nibble = 0, OtherBits bits = OtherBits::Held);

// The first byte in which two patches differ, or -1.
int FirstDifference(const PatchBytes& a, const PatchBytes& b);
