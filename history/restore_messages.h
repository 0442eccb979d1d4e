#pragma once
// What puts a patch back on both instruments when the history steps or compares: the
// synthesizer gets the patch bytes that differ as parameter changes, or the whole patch
// as one dump when many differ; the controller gets the value of every row that changed.
// Pure byte logic, free of Qt.
#include "controller/controller_feedback.h"
#include "history/patch_bytes.h"

#include <cstdint>
#include <vector>

// A dump is 32 bytes, four parameter changes are 32 too: past four bytes the dump is the
// shorter way, and one message the synthesizer takes in one go.
inline constexpr int kMaxParamChanges = 4;

struct RestoreMessages {
    std::vector<std::vector<uint8_t>> synth; // in sending order
    std::vector<ControlChange> controller;   // in row order
};

enum class RestoreBy { Changes, Dump };

// From the patch the instruments hold now to the patch wanted. RestoreBy::Dump always
// sends the whole patch to the synthesizer, as a comparison does.
RestoreMessages MessagesForRestore(const PatchBytes& from, const PatchBytes& to,
                                   RestoreBy by = RestoreBy::Changes);

// F0 42 30 04 40, the 26 patch bytes, F7: the synthesizer loads it into its edit buffer.
std::vector<uint8_t> PatchDumpMessage(const PatchBytes& patch);
