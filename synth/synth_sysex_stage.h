#pragma once
// The last SysEx block from the synthesizer, as its input keeps it: the first
// kSysexBufferSize bytes of the block, over what was kept before. Pure, free of Qt and of
// the window.
#include "synth/dw6000_sysex.h"

#include <cstddef>
#include <cstdint>
#include <span>

class SynthSysexStage {
public:
    // Keeps the block; true when what is kept is a DW-6000 patch dump, whose bytes Kept()
    // then holds.
    bool Accept(std::span<const uint8_t> block);
    // The block last kept, from its 0xF0 on; empty before the first.
    std::span<const uint8_t> Kept() const { return std::span(buffer_.data(), size_); }

private:
    SysexBuffer buffer_{};
    std::size_t size_ = 0;
};
