/*
 * Builds the messages that take both instruments from one patch to another, comparing the patches
 * byte by byte for the synthesizer and row by row through RowValue for the controller. The
 * synthesizer gets either one whole dump or one parameter change per differing byte.
 */
#include "history/restore_messages.h"

#include "synth/dw6000_sysex.h"

#include <algorithm>
#include <iterator>

std::vector<uint8_t> PatchDumpMessage(const PatchBytes& patch) {
    // The vector starts all zero, so any byte that the header, the patch and the closing F7 leave
    // unwritten stays 0.
    std::vector<uint8_t> message(kPatchDumpSize);
    const uint8_t header[] = {0xF0, 0x42, 0x30, 0x04, 0x40};
    std::copy(std::begin(header), std::end(header), message.begin());
    std::copy(patch.begin(), patch.end(), message.begin() + kPatchDataOffset);
    message.back() = 0xF7;
    return message;
}

RestoreMessages MessagesForRestore(const PatchBytes& from, const PatchBytes& to, RestoreBy by) {
    RestoreMessages messages;
    std::vector<int> changedBytes;
    for (int byte = 0; byte < kPatchByteCount; ++byte)
        if (from[byte] != to[byte])
            changedBytes.push_back(byte);
    // With Changes, three differing bytes give three parameter changes and five give one dump. Two
    // equal patches give no synthesizer message, but Dump still sends one.
    if (by == RestoreBy::Dump || static_cast<int>(changedBytes.size()) > kMaxParamChanges) {
        messages.synth.push_back(PatchDumpMessage(to));
    } else {
        for (const int byte : changedBytes) {
            ParamChangeMsg change = kParamChangeStart;
            SetParamChange(change, byte, to[byte]);
            messages.synth.emplace_back(change.begin(), change.end());
        }
    }
    // Rows that share a byte are compared one by one, so only the rows whose own value changed are
    // sent to the controller.
    for (int row = 0; row < kParamCount; ++row) {
        if (RowValue(from, row) == RowValue(to, row))
            continue;
        const ParamRow& r = kParamRows[row];
        messages.controller.push_back(
            FeedbackControlChange(r.bcrChannel, r.bcrController, RowValue(to, row), r.shift));
    }
    return messages;
}
