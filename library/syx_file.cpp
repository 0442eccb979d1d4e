#include "library/syx_file.h"

#include <algorithm>

namespace {
constexpr uint8_t kSysexStart = 0xF0;

bool IsStatus(uint8_t byte) {
    return byte >= 0x80;
}
} // namespace

SyxContents ReadSyxDumps(std::span<const uint8_t> bytes) {
    SyxContents contents;
    std::size_t at = 0;
    while (at < bytes.size()) {
        if (bytes[at] != kSysexStart) {
            // A run of bytes outside any SysEx message counts once.
            while (at < bytes.size() && bytes[at] != kSysexStart)
                ++at;
            ++contents.skipped;
            continue;
        }
        std::size_t end = at + 1;
        while (end < bytes.size() && !IsStatus(bytes[end]))
            ++end;
        // The message runs to its F7; any other status byte (or the file's end) cuts it
        // short and starts what follows.
        const bool closed = end < bytes.size() && bytes[end] == kSysexEnd;
        const std::size_t next = closed ? end + 1 : end;
        const auto message = bytes.subspan(at, next - at);
        if (IsWholeDw6000Dump(message)) {
            Dw6000Dump dump;
            std::copy(message.begin(), message.end(), dump.begin());
            contents.dumps.push_back(dump);
        } else {
            ++contents.skipped;
        }
        at = next;
    }
    return contents;
}

Dw6000Dump MakeDump(std::span<const uint8_t, kPatchBytes> patch) {
    Dw6000Dump dump{kSysexStart, 0x42, 0x30, 0x04, 0x40};
    std::copy(patch.begin(), patch.end(), dump.begin() + kPatchDataOffset);
    dump.back() = kSysexEnd;
    return dump;
}

std::vector<uint8_t> JoinDumps(std::span<const Dw6000Dump> dumps) {
    std::vector<uint8_t> bytes;
    bytes.reserve(dumps.size() * kPatchDumpSize);
    for (const Dw6000Dump& dump : dumps)
        bytes.insert(bytes.end(), dump.begin(), dump.end());
    return bytes;
}

PatchBytes PatchOfDump(const Dw6000Dump& dump) {
    PatchBytes patch;
    std::copy_n(dump.begin() + kPatchDataOffset, kPatchByteCount, patch.begin());
    return patch;
}
