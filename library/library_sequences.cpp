#include "library/library_sequences.h"

#include <algorithm>

namespace {

// A two-byte answer F0 42 30 04 kk F7 from the synthesizer on channel 1.
bool IsAnswer(std::span<const uint8_t> block, uint8_t kind) {
    const uint8_t answer[] = {0xF0, 0x42, 0x30, 0x04, kind, 0xF7};
    return std::equal(block.begin(), block.end(), std::begin(answer), std::end(answer));
}
constexpr uint8_t kWriteCompleted = 0x21;
constexpr uint8_t kWriteError = 0x22;

} // namespace

MidiBytes WriteRequest(int program) {
    return {0xF0, 0x42, 0x30, 0x04, 0x11, static_cast<uint8_t>(program), 0xF7};
}

MidiBytes ProgramChange(int program) {
    return {0xC0, static_cast<uint8_t>(program)};
}

SequenceStep BackupSequence::Start() {
    started = true;
    return Ask();
}

SequenceStep BackupSequence::Ask() {
    ++unanswered;
    return {{ProgramChange(program), MidiBytes(kDumpRequestMsg.begin(), kDumpRequestMsg.end())},
            SequenceStep::Timer::Restart};
}

SequenceStep BackupSequence::Next() {
    ++program;
    unanswered = 0;
    retried = false;
    givenUp = false;
    if (program < kProgramCount)
        return Ask();
    finished = true;
    return {{}, SequenceStep::Timer::Stop};
}

SequenceStep BackupSequence::Answer(std::span<const uint8_t> block) {
    if (!Running() || !IsWholeDw6000Dump(block) || block[2] != 0x30)
        return {};
    auto& kept = dumps[static_cast<std::size_t>(program)];
    if (!kept && !givenUp) {
        Dw6000Dump dump;
        std::copy(block.begin(), block.end(), dump.begin());
        kept = dump;
    }
    unanswered = std::max(unanswered - 1, 0);
    if (unanswered == 0)
        return Next();
    // Asked twice: the other answer may still come.
    return {{}, givenUp ? SequenceStep::Timer::Keep : SequenceStep::Timer::Restart};
}

SequenceStep BackupSequence::Timeout() {
    if (!Running())
        return {};
    if (dumps[static_cast<std::size_t>(program)] || givenUp)
        return Next();
    if (!retried) {
        retried = true;
        return Ask();
    }
    givenUp = true;
    return {{}, SequenceStep::Timer::Restart};
}

SequenceStep BackupSequence::Cancel() {
    if (Running()) {
        finished = true;
        cancelled = true;
    }
    return {{}, SequenceStep::Timer::Stop};
}

std::vector<int> BackupSequence::Missing() const {
    std::vector<int> missing;
    for (int p = 0; p < program; ++p)
        if (!dumps[static_cast<std::size_t>(p)])
            missing.push_back(p);
    return missing;
}

WriteSequence::WriteSequence(std::vector<WriteJob> jobs_) : jobs(std::move(jobs_)) {}

SequenceStep WriteSequence::Start() {
    if (jobs.empty())
        return Stop(Outcome::Written);
    return Send();
}

SequenceStep WriteSequence::Send() {
    ++unanswered;
    const WriteJob& job = jobs[next];
    const Dw6000Dump dump = OnChannelOne(job.dump);
    return {{MidiBytes(dump.begin(), dump.end()), WriteRequest(job.program)},
            SequenceStep::Timer::Restart};
}

SequenceStep WriteSequence::Stop(Outcome why) {
    outcome = why;
    return {{}, SequenceStep::Timer::Stop};
}

SequenceStep WriteSequence::Answer(std::span<const uint8_t> block) {
    if (outcome != Outcome::Running)
        return {};
    if (IsAnswer(block, kWriteError))
        return Stop(Outcome::Refused);
    if (!IsAnswer(block, kWriteCompleted))
        return {};
    if (!completed) {
        completed = true;
        written.push_back(jobs[next].program);
    }
    unanswered = std::max(unanswered - 1, 0);
    if (unanswered == 0)
        return Advance();
    // Sent twice: the other answer may still come, and may be a refusal.
    return {{}, SequenceStep::Timer::Restart};
}

SequenceStep WriteSequence::Advance() {
    ++next;
    unanswered = 0;
    retried = false;
    completed = false;
    if (next == jobs.size())
        return Stop(Outcome::Written);
    return Send();
}

SequenceStep WriteSequence::Timeout() {
    if (outcome != Outcome::Running)
        return {};
    if (completed)
        return Advance();
    if (!retried) {
        retried = true;
        return Send();
    }
    return Stop(Outcome::NoAnswer);
}

SequenceStep WriteSequence::Cancel() {
    if (outcome != Outcome::Running)
        return {};
    return Stop(Outcome::Cancelled);
}

int WriteSequence::StoppedAt() const {
    return next < jobs.size() ? jobs[next].program : -1;
}
