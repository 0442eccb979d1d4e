#include "synth/synth_sysex_stage.h"

bool SynthSysexStage::Accept(std::span<const uint8_t> block) {
    size_ = KeepSysexBlock(block, buffer_);
    // A dump tells no channel: the synthesizer's input carries the synthesizer's.
    return IsDw6000PatchDump(Kept());
}
