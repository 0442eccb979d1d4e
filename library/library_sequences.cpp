#include "library/library_sequences.h"

#include <algorithm>

namespace {

uint8_t FormatByte(int channel) {
    return static_cast<uint8_t>(0x30 | (channel & 0x0F));
}

// A two-byte answer F0 42 3n 04 kk F7 from the synthesizer on channel n.
bool IsAnswer(std::span<const uint8_t> block, uint8_t kind, int channel) {
    const uint8_t answer[] = {0xF0, 0x42, FormatByte(channel), 0x04, kind, 0xF7};
    return std::equal(block.begin(), block.end(), std::begin(answer), std::end(answer));
}
constexpr uint8_t kWriteCompleted = 0x21;
constexpr uint8_t kWriteError = 0x22;

bool IsDumpOn(std::span<const uint8_t> block, int channel) {
    return IsWholeDw6000Dump(block) && block[2] == FormatByte(channel);
}

MidiBytes DumpRequest(int channel) {
    const auto request = DumpRequestMessage(channel);
    return {request.begin(), request.end()};
}

} // namespace

MidiBytes WriteRequest(int program, int channel) {
    return {0xF0, 0x42, FormatByte(channel), 0x04, 0x11, static_cast<uint8_t>(program), 0xF7};
}

MidiBytes ProgramChange(int program, int channel) {
    return {static_cast<uint8_t>(0xC0 | (channel & 0x0F)), static_cast<uint8_t>(program)};
}

SequenceStep BackupSequence::Start() {
    started = true;
    return Ask();
}

SequenceStep BackupSequence::Ask() {
    ++unanswered;
    return {{ProgramChange(program, channel), DumpRequest(channel)}, SequenceStep::Timer::Restart};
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
    if (!Running() || !IsDumpOn(block, channel))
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
    // Also before it started: a backup waiting to begin can be cancelled.
    if (!finished) {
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

WriteSequence::WriteSequence(std::vector<WriteJob> jobs_, const HeldPatch& held_, bool readBack_,
                             int channel_)
    : jobs(std::move(jobs_)), loaded(jobs.size()), held(held_), readBack(readBack_),
      channel(channel_) {}

SequenceStep WriteSequence::Start() {
    if (jobs.empty())
        return Stop(Outcome::Written);
    return LoadAndVerify();
}

SequenceStep WriteSequence::LoadAndVerify() {
    phase = Phase::Verify;
    unanswered = 1;
    retried = false;
    done = false;
    const WriteJob& job = jobs[next];
    loaded[next] = LoadedPatch(held, job.patch, job.bits);
    SequenceStep step{{}, SequenceStep::Timer::Restart};
    for (const ParamChangeMsg& change : LoadPlan(held, job.patch, channel, job.bits))
        step.send.emplace_back(change.begin(), change.end());
    step.send.push_back(DumpRequest(channel));
    return step;
}

SequenceStep WriteSequence::AskReadBack() {
    unanswered = 1;
    retried = false;
    done = false;
    givenUp = false;
    return ReadBackRequest();
}

SequenceStep WriteSequence::ReadBackRequest() const {
    return {{ProgramChange(written[next], channel), DumpRequest(channel)},
            SequenceStep::Timer::Restart};
}

SequenceStep WriteSequence::Stop(Outcome why) {
    outcome = why;
    return {{}, SequenceStep::Timer::Stop};
}

SequenceStep WriteSequence::Answer(std::span<const uint8_t> block) {
    if (outcome != Outcome::Running)
        return {};
    const bool dump = IsDumpOn(block, channel);
    if (phase == Phase::Write && IsAnswer(block, kWriteError, channel))
        return Stop(Outcome::Refused);
    const bool completed = phase == Phase::Write && IsAnswer(block, kWriteCompleted, channel);
    if (!dump && !completed)
        return {};
    unanswered = std::max(unanswered - 1, 0);
    // A read-back before the job is written, the one asked for or a late second answer:
    // the edit buffer must hold what was loaded, or nothing is written.
    if (dump && (phase == Phase::Verify || (phase == Phase::Write && !done))) {
        PatchBytes readBackBytes;
        std::copy_n(block.begin() + kPatchDataOffset, kPatchByteCount, readBackBytes.begin());
        const int differs = FirstDifference(readBackBytes, loaded[next]);
        if (differs >= 0) {
            const auto at = static_cast<std::size_t>(differs);
            notTaken = Mismatch{jobs[next].program, differs, readBackBytes[at], loaded[next][at]};
            return Stop(Outcome::NotTaken);
        }
    }
    if (phase == Phase::Verify) {
        // What the synthesizer holds is what it was meant to: it may store it. A second
        // answer to a request sent twice may still come, and is compared too.
        phase = Phase::Write;
        retried = false;
        ++unanswered;
        return {{WriteRequest(jobs[next].program, channel)}, SequenceStep::Timer::Restart};
    }
    if (phase == Phase::Write) {
        if (completed && !done) {
            done = true;
            written.push_back(jobs[next].program);
        }
        if (done && unanswered == 0)
            return AfterJob();
        // Sent twice: the other answer may still come, and may be a refusal.
        return done ? Restart() : SequenceStep{};
    }
    if (!done) {
        done = true;
        PatchBytes readBackBytes;
        std::copy_n(block.begin() + kPatchDataOffset, kPatchByteCount, readBackBytes.begin());
        if (readBackBytes != loaded[next])
            readBackDiffers.push_back(written[next]);
    }
    if (unanswered == 0)
        return AfterReadBack();
    // Asked twice: the other answer may still come.
    return givenUp ? SequenceStep{} : Restart();
}

SequenceStep WriteSequence::AfterJob() {
    ++next;
    if (next < jobs.size())
        return LoadAndVerify();
    if (!readBack)
        return Stop(Outcome::Written);
    phase = Phase::ReadBack;
    next = 0;
    return AskReadBack();
}

SequenceStep WriteSequence::AfterReadBack() {
    ++next;
    if (next < written.size())
        return AskReadBack();
    return Stop(Outcome::Written);
}

SequenceStep WriteSequence::Timeout() {
    if (outcome != Outcome::Running)
        return {};
    if (phase == Phase::ReadBack) {
        if (done)
            return AfterReadBack();
        if (!retried) {
            retried = true;
            ++unanswered;
            return ReadBackRequest();
        }
        // Left out; what may still come for it is dropped until the timer runs out once more.
        readBackSilent.push_back(written[next]);
        done = true;
        givenUp = true;
        return Restart();
    }
    if (done)
        return AfterJob();
    if (retried)
        return Stop(Outcome::NoAnswer);
    retried = true;
    ++unanswered;
    if (phase == Phase::Verify)
        return {{DumpRequest(channel)}, SequenceStep::Timer::Restart};
    return {{WriteRequest(jobs[next].program, channel)}, SequenceStep::Timer::Restart};
}

SequenceStep WriteSequence::Cancel() {
    if (outcome != Outcome::Running)
        return {};
    return Stop(Outcome::Cancelled);
}

int WriteSequence::StoppedAt() const {
    return phase != Phase::ReadBack && next < jobs.size() ? jobs[next].program : -1;
}

int WriteSequence::StepsDone() const {
    return static_cast<int>(written.size()) +
           (phase == Phase::ReadBack ? static_cast<int>(next) : 0);
}

int WriteSequence::StepCount() const {
    return JobCount() * (readBack ? 2 : 1);
}
