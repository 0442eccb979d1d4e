#pragma once
// A conversation with the synthesizer that takes its answers for a while (a backup of its
// programs, a verified write), as a pure state machine: fed the SysEx answers and the
// timeouts of one timer, it says what to send next and what to do with the timer. The
// synthesizer link carries its messages and runs the timer. Free of Qt.
#include <cstdint>
#include <span>
#include <vector>

using MidiBytes = std::vector<uint8_t>;

struct SequenceStep {
    // Restart: the timer runs the answer timeout again. Pause: it runs pauseMs, after
    // which the conversation's Timeout is called, as for an answer that did not come.
    enum class Timer { Keep, Restart, Stop, Pause };
    std::vector<MidiBytes> send; // to the synthesizer, in order
    Timer timer = Timer::Keep;
    int pauseMs = 0;
};

class SynthSequence {
public:
    virtual ~SynthSequence() = default;
    virtual SequenceStep Start() = 0;
    // A SysEx block from the synthesizer.
    virtual SequenceStep Answer(std::span<const uint8_t> block) = 0;
    virtual SequenceStep Timeout() = 0;
    virtual SequenceStep Cancel() = 0;
    // Ended, by finishing, failing or being cancelled: its answers are no longer its.
    virtual bool Ended() const = 0;
};
