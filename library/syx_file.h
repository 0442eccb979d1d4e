#pragma once
// The library's files: ordinary SysEx files holding the DW-6000's own 32-byte dumps,
// read from whatever a file holds and written back to back. Pure byte logic, free of Qt.
#include "synth/dw6000_sysex.h"
#include "synth/patch_bytes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// A whole dump as it was read: F0 42 3n 04 40, 26 patch bytes, F7. The channel nibble is
// kept, so a file written back holds exactly the bytes it was read from.
using Dw6000Dump = std::array<uint8_t, kPatchDumpSize>;
inline constexpr std::size_t kPatchBytes = kPatchDumpSize - kPatchDataOffset - 1;

struct SyxContents {
    std::vector<Dw6000Dump> dumps; // in file order
    int skipped = 0;               // messages (and runs of stray bytes) that are no dump
};

// Every whole DW-6000 dump in a file's bytes. A SysEx message ends at its F7 or, cut
// short, at the next status byte; anything that is not a whole dump is counted as
// skipped. One pass, memory only for the dumps found.
SyxContents ReadSyxDumps(std::span<const uint8_t> bytes);

// The dump a patch's 26 bytes make on channel 1, the channel the editor speaks on.
Dw6000Dump MakeDump(std::span<const uint8_t, kPatchBytes> patch);

// Dumps back to back, as one file.
std::vector<uint8_t> JoinDumps(std::span<const Dw6000Dump> dumps);

// The 26 patch bytes a dump holds, every bit as it came.
PatchBytes PatchOfDump(const Dw6000Dump& dump);
