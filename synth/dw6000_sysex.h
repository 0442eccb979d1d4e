#pragma once
// The DW-6000's System Exclusive messages as the editor sends and receives them: the data
// save request, the parameter change and the patch dump.
// Pure byte logic, free of Qt and of the window.
#include "synth/param_rows.h"
#include "synth/patch_bytes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

// Every message carries the format byte 3n after the maker's id. The DW-6000 is read to
// take n = 0 whatever its channel; one that takes only its own channel wants n = the
// channel, 0 for MIDI channel 1 (synth_address.h). The builders take n.

// F0 42 30 04 10 F7: Korg, format byte 30, DW-6000, data save request.
inline constexpr std::array<uint8_t, 6> kDumpRequestMsg{0xF0, 0x42, 0x30, 0x04, 0x10, 0xF7};
// The same with format byte 3n.
std::array<uint8_t, 6> DumpRequestMessage(int nibble = 0);

// F0 42 3n 04 41 pp vv F7: patch byte pp of the edit buffer takes the whole byte vv. A
// byte two rows share carries both.
using ParamChangeMsg = std::array<uint8_t, 8>;
ParamChangeMsg ParamChangeMessage(int byte, uint8_t value, int nibble = 0);

// A patch dump: F0 42 30 04 40, the 26 patch bytes, F7. Patch byte k is block byte k + 5.
inline constexpr int32_t kPatchDataOffset = 5;
inline constexpr int32_t kPatchDumpSize = 32;

// A whole dump as built or read: F0 42 3n 04 40, 26 patch bytes, F7. A dump read keeps its
// format byte, so a file written back holds exactly the bytes it was read from.
using Dw6000Dump = std::array<uint8_t, kPatchDumpSize>;
// The dump of a patch's 26 bytes with format byte 3n: the one builder of a dump, for the
// library, the tests and the benchmarks.
Dw6000Dump MakeDump(const PatchBytes& patch, int nibble = 0);
// The 26 patch bytes a dump holds, every bit as it came.
PatchBytes PatchOfDump(const Dw6000Dump& dump);

// Room kept for the last block from the synthesizer: the header and all 26 patch bytes
// with room to spare. A longer block is cut to its first kSysexBufferSize bytes.
inline constexpr std::size_t kSysexBufferSize = 44;
using SysexBuffer = std::array<uint8_t, kSysexBufferSize>;

// True for exactly the 32 bytes of a DW-6000 dump of any format byte 3n, every patch byte a
// data byte: the one test of a whole dump, for the link, the library and the fuzzers.
bool IsWholeDw6000Dump(std::span<const uint8_t> message);

// How many bytes of a block of blockSize are kept.
std::size_t KeptSysexSize(std::size_t blockSize);

// Keeps the first KeptSysexSize bytes of block in buffer, over what was kept before;
// returns how many.
std::size_t KeepSysexBlock(std::span<const uint8_t> block, SysexBuffer& buffer);

// Bytes 1 to 4 are 42 3n 04 40: Korg, any n, DW-6000, data dump. A dump tells no channel,
// so the synthesizer's is taken whatever its n. Byte 0, the length and the closing F7 are
// not looked at. Only the block's own bytes count, so a block shorter than its header is
// no dump.
bool IsDw6000PatchDump(std::span<const uint8_t> block);

// A channel as messages carry it (0-15) is the one a user counts (1-16) less one.
inline constexpr int kMidiChannels = 16;

// Rows are decoded in order until the first whose patch byte lies beyond the block:
// the number of leading rows a block of blockSize bytes holds (kParamCount for a whole
// dump, also one without its F7; 0 for the header alone).
int DecodableRows(int32_t blockSize);

// Where a block's patch data ends: at the F7 that closes it, which is never patch data
// (a dump cut short ends early with its F7), else at the block's end; never beyond a
// whole dump's 31 bytes before its F7.
inline constexpr uint8_t kSysexEnd = 0xF7;
std::size_t PatchDataEnd(std::span<const uint8_t> block);

// What a kept block gives the rows: the leading rows its patch data holds (DecodableRows
// of PatchDataEnd), each row's value its dump byte under its mask, in position. The rows
// after those are 0.
struct DecodedPatch {
    int rows = 0;
    std::array<int32_t, kParamCount> values{};
};
DecodedPatch DecodeDump(std::span<const uint8_t> block);
