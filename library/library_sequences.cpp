#include "library/library_sequences.h"

#include <algorithm>

namespace {

// A two-byte answer F0 42 3n 04 kk F7 from the synthesizer, whatever its n.
bool IsAnswer(std::span<const uint8_t> block, uint8_t kind) {
    return block.size() == 6 && block[0] == 0xF0 && block[1] == 0x42 && (block[2] & 0xF0) == 0x30 &&
           block[3] == 0x04 && block[4] == kind && block[5] == 0xF7;
}
constexpr uint8_t kWriteCompleted = 0x21;
constexpr uint8_t kWriteError = 0x22;

PatchBytes SoundOf(std::span<const uint8_t> dump) {
    PatchBytes sound;
    std::copy_n(dump.begin() + kPatchDataOffset, kPatchByteCount, sound.begin());
    return sound;
}

MidiBytes DumpRequest(const SynthAddress& address) {
    const auto request = DumpRequestMessage(address.SysexNibble());
    return {request.begin(), request.end()};
}

} // namespace

MidiBytes WriteRequest(int program, int nibble) {
    return {0xF0, 0x42, static_cast<uint8_t>(0x30 | (nibble & 0x0F)),
            0x04, 0x11, static_cast<uint8_t>(program),
            0xF7};
}

MidiBytes ProgramChange(int program, int channel) {
    return {static_cast<uint8_t>(0xC0 | (channel & 0x0F)), static_cast<uint8_t>(program)};
}

void ProgramLoad::Changed() {
    waitedMs = delayMs;
    pauses = 0;
}

int ProgramLoad::AnswerUnchanged() {
    if (waitedMs >= (loadSeen ? delayMs + kMarginMs : std::max(kSureMs, 2 * delayMs)))
        return 0;
    ++pauses;
    const int pause = kStepMs * pauses;
    waitedMs += pause;
    return pause;
}

void ProgramLoad::AnswerChanged() {
    loadSeen = true;
    if (pauses > 0)
        delayMs = waitedMs;
}

SequenceStep BackupSequence::Start() {
    started = true;
    if (previous)
        return Ask();
    // The sound playing now, for the first program's answer to be told from it.
    program = -1;
    return Request();
}

SequenceStep BackupSequence::Ask() {
    load.Changed();
    if (load.DelayMs() == 0) {
        SequenceStep step = Request();
        step.send.insert(step.send.begin(), ProgramChange(program, address.channel));
        return step;
    }
    pausing = true;
    return {{ProgramChange(program, address.channel)}, SequenceStep::Timer::Pause, load.DelayMs()};
}

SequenceStep BackupSequence::Request() {
    pausing = false;
    ++unanswered;
    return {{DumpRequest(address)}, SequenceStep::Timer::Restart};
}

SequenceStep BackupSequence::Next() {
    unanswered = 0;
    retried = false;
    givenUp = false;
    if (!askingAgain && ++program < kProgramCount)
        return Ask();
    // The programs kept unsure are asked again, unless no program change took effect.
    if (askingAgain)
        unsure.pop_back();
    askingAgain = load.LoadSeen() && !unsure.empty();
    if (askingAgain) {
        program = unsure.back();
        dumps[static_cast<std::size_t>(program)].reset();
        return Ask();
    }
    program = kProgramCount;
    finished = true;
    return {{}, SequenceStep::Timer::Stop};
}

int BackupSequence::Done() const {
    return askingAgain ? kProgramCount - static_cast<int>(unsure.size()) : std::max(program, 0);
}

SequenceStep BackupSequence::Answer(std::span<const uint8_t> block) {
    // Nothing is asked for during a pause.
    if (!Running() || pausing || !IsWholeDw6000Dump(block))
        return {};
    unanswered = std::max(unanswered - 1, 0);
    const PatchBytes sound = SoundOf(block);
    if (program < 0) {
        previous = sound;
        return unanswered == 0 ? Next() : SequenceStep{};
    }
    auto& kept = dumps[static_cast<std::size_t>(program)];
    if (!kept && !givenUp) {
        if (sound == previous) {
            // Asked twice: the other answer, which may be the new sound, may still come.
            if (unanswered > 0)
                return {{}, SequenceStep::Timer::Restart};
            // The first such answer only, before any load was seen: later ones might all
            // come while their programs load, each before the last had loaded.
            if (!load.LoadSeen() && unsure.empty()) {
                unsure.push_back(program);
            } else if (const int pause = load.AnswerUnchanged(); pause > 0) {
                pausing = true;
                return {{}, SequenceStep::Timer::Pause, pause};
            }
        } else {
            load.AnswerChanged();
        }
        Dw6000Dump dump{};
        std::copy(block.begin(), block.end(), dump.begin());
        kept = dump;
        ++keptCount;
        previous = sound;
    }
    if (unanswered == 0)
        return Next();
    // Asked twice: the other answer may still come.
    return {{}, givenUp ? SequenceStep::Timer::Keep : SequenceStep::Timer::Restart};
}

SequenceStep BackupSequence::Timeout() {
    if (!Running())
        return {};
    if (pausing)
        return Request();
    if (program < 0) {
        // The sound before did not come: asked once more, then gone on without.
        if (retried)
            return Next();
        retried = true;
        return Request();
    }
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
        // A program not asked again may hold the sound before its program change.
        for (const int p : unsure)
            dumps[static_cast<std::size_t>(p)].reset();
        keptCount += static_cast<int>(unsure.size());
    }
    return {{}, SequenceStep::Timer::Stop};
}

std::vector<int> BackupSequence::Missing() const {
    std::vector<int> missing;
    for (int p = 0; p < (askingAgain ? kProgramCount : program); ++p)
        if (!dumps[static_cast<std::size_t>(p)])
            missing.push_back(p);
    return missing;
}

bool BackupSequence::Whole() const {
    return finished && unsure.empty() &&
           std::all_of(dumps.begin(), dumps.end(),
                       [](const auto& dump) { return dump.has_value(); });
}

bool BackupSequence::TookEffect() const {
    const std::optional<Dw6000Dump>* first = nullptr;
    for (const auto& dump : dumps) {
        if (!dump)
            continue;
        if (first && *dump != **first)
            return true;
        if (!first)
            first = &dump;
    }
    return false;
}

WriteSequence::WriteSequence(std::vector<WriteJob> jobs_, const HeldPatch& held_, bool readBack_,
                             SynthAddress address_)
    : jobs(std::move(jobs_)), loaded(jobs.size()), held(held_), readBack(readBack_),
      address(address_) {}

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
    for (const ParamChangeMsg& change : LoadPlan(held, job.patch, address.SysexNibble(), job.bits))
        step.send.emplace_back(change.begin(), change.end());
    step.send.push_back(DumpRequest(address));
    return step;
}

SequenceStep WriteSequence::AskReadBack() {
    unanswered = 0;
    retried = false;
    done = false;
    givenUp = false;
    // Before the first program change the edit buffer holds the last job's load.
    if (next == 0)
        previous = loaded.back();
    return ReadBackRequest();
}

SequenceStep WriteSequence::ReadBackRequest() {
    load.Changed();
    if (load.DelayMs() == 0) {
        ++unanswered;
        return {{ProgramChange(written[next], address.channel), DumpRequest(address)},
                SequenceStep::Timer::Restart};
    }
    pausing = true;
    return {{ProgramChange(written[next], address.channel)}, SequenceStep::Timer::Pause,
            load.DelayMs()};
}

SequenceStep WriteSequence::Stop(Outcome why) {
    outcome = why;
    return {{}, SequenceStep::Timer::Stop};
}

SequenceStep WriteSequence::Answer(std::span<const uint8_t> block) {
    // Nothing is asked for during a pause.
    if (outcome != Outcome::Running || pausing)
        return {};
    const bool dump = IsWholeDw6000Dump(block);
    if (phase == Phase::Write && IsAnswer(block, kWriteError))
        return Stop(Outcome::Refused);
    const bool completed = phase == Phase::Write && IsAnswer(block, kWriteCompleted);
    if (!dump && !completed)
        return {};
    unanswered = std::max(unanswered - 1, 0);
    // A read-back before the job is written, the one asked for or a late second answer:
    // the edit buffer must hold what was loaded, or nothing is written.
    if (dump && (phase == Phase::Verify || (phase == Phase::Write && !done))) {
        const PatchBytes readBackBytes = SoundOf(block);
        const int differs = FirstDifference(RowBitsOf(readBackBytes), RowBitsOf(loaded[next]));
        if (differs >= 0) {
            const auto at = static_cast<std::size_t>(differs);
            notTaken = Mismatch{jobs[next].program, differs, readBackBytes[at], loaded[next][at]};
            return Stop(Outcome::NotTaken);
        }
        // Bits no parameter holds as the synthesizer kept them (a waveform expansion's
        // bank, which parameter changes may not set): what is written is what it holds.
        if (readBackBytes != loaded[next]) {
            otherBitsKept = true;
            loaded[next] = readBackBytes;
        }
    }
    if (phase == Phase::Verify) {
        // What the synthesizer holds is what it was meant to: it may store it. A second
        // answer to a request sent twice may still come, and is compared too.
        phase = Phase::Write;
        retried = false;
        ++unanswered;
        return {{WriteRequest(jobs[next].program, address.SysexNibble())},
                SequenceStep::Timer::Restart};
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
        const PatchBytes readBackBytes = SoundOf(block);
        const PatchBytes& writtenBytes = loaded[next];
        if (readBackBytes != writtenBytes && readBackBytes == previous) {
            // Perhaps the program before, still playing while this one loads.
            if (unanswered > 0)
                return Restart();
            if (const int pause = load.AnswerUnchanged(); pause > 0) {
                pausing = true;
                return {{}, SequenceStep::Timer::Pause, pause};
            }
        } else if (readBackBytes != previous) {
            load.AnswerChanged();
        }
        done = true;
        previous = readBackBytes;
        if (readBackBytes != writtenBytes)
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
        if (pausing) {
            pausing = false;
            ++unanswered;
            return {{DumpRequest(address)}, SequenceStep::Timer::Restart};
        }
        if (done)
            return AfterReadBack();
        if (!retried) {
            retried = true;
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
        return {{DumpRequest(address)}, SequenceStep::Timer::Restart};
    return {{WriteRequest(jobs[next].program, address.SysexNibble())},
            SequenceStep::Timer::Restart};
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
