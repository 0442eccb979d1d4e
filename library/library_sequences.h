#pragma once
// The two conversations the library has with the synthesizer, as pure state machines:
// the backup of its 64 programs and the verified write of patches into them. The
// synthesizer link carries their messages, feeds them the synthesizer's answers and runs
// their timer.
#include "library/patch_names.h"
#include "library/syx_file.h"
#include "synth/load_plan.h"
#include "synth/synth_address.h"
#include "synth/synth_sequence.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// How long the synthesizer takes to load a program after a program change, as its answers
// show it. Nothing documents that time, and a data save request that comes too soon is
// answered with the sound played before the change: an answer equal to that sound is
// asked for again after a pause, until it differs or the load must be long done (the two
// sounds are then truly equal). The wait that brought a new sound is kept as the pause
// between each later program change and its request, so that only the first programs
// pay for learning it, and an instrument that loads at once is never kept waiting.
class ProgramLoad {
public:
    // The pause between a program change and its data save request.
    int DelayMs() const { return delayMs; }
    // A program change was seen to load: an answer after one was another sound.
    bool LoadSeen() const { return loadSeen; }
    // A program change went; its request goes after DelayMs().
    void Changed();
    // Its answer equals the sound before the change: the pause before asking again, or 0
    // when the load must be done by now.
    int AnswerUnchanged();
    // Its answer is another sound: the program has loaded.
    void AnswerChanged();

    // The pauses grow by this much each time a load is still going on.
    static constexpr int kStepMs = 4;
    // Before any load was seen, an answer still unchanged this long after the change
    // shows the sounds are equal: well past the 10-100 ms that software driving the
    // instrument waits.
    static constexpr int kSureMs = 150;
    // Once loads were seen to be done after DelayMs(), this much longer is enough.
    static constexpr int kMarginMs = 20;

private:
    int delayMs = 0;
    bool loadSeen = false;
    int waitedMs = 0; // since the program change, counting the pauses asked for
    int pauses = 0;   // since then
};

// For each program 0-63 in order: a program change on the synthesizer's channel and a data
// save request in its SysEx form;
// the dump that answers is kept and the next program asked for at once. A program that
// stays silent is asked once more, then left out. An answer equal to the sound played
// before the program change may come before the program has loaded: it is asked for again
// as ProgramLoad says. The first such answer before any program was seen to load (the
// first program's, when the synthesizer plays that program as the backup begins) is kept
// for now and its program asked again at the end, once a load was seen; none seen at all,
// no program change took effect, and it is not asked again. The sound before program 0 is
// the edit buffer as the backup began; when that is not known, it is asked for first.
//
// A dump names no program, so an answer that comes late would be taken for the program
// asked next. Once a program was asked twice, the next one is asked only when both
// answers came or the timer ran out once more: the first answer is kept, the other
// dropped, and a program left out drops what still comes for it.
class BackupSequence : public SynthSequence {
public:
    explicit BackupSequence(SynthAddress address = {},
                            std::optional<PatchBytes> before = std::nullopt)
        : address(address), previous(before) {}
    SequenceStep Start() override;
    // A SysEx block from the synthesizer; anything but a whole dump is ignored.
    SequenceStep Answer(std::span<const uint8_t> block) override;
    SequenceStep Timeout() override;
    SequenceStep Cancel() override;
    bool Ended() const override { return finished; }

    bool Running() const { return started && !finished; }
    bool Cancelled() const { return cancelled; }
    // Programs answered or given up so far.
    int Done() const;
    // Grows each time a dump is kept, also one that replaces another, or dropped.
    int Kept() const { return keptCount; }
    // Whether the program's dump may still be the sound before its program change: it is
    // asked again before the backup ends, and is dropped if the backup is cancelled first.
    bool Unsure(int p) const { return std::find(unsure.begin(), unsure.end(), p) != unsure.end(); }
    const std::array<std::optional<Dw6000Dump>, kProgramCount>& Dumps() const { return dumps; }
    // Programs that never answered, in order.
    std::vector<int> Missing() const;
    // Ended with a sure dump of every program: a bank that lacks none.
    bool Whole() const;
    // At least two programs answered with different sounds. When all answers are one
    // sound, no program change took effect, or every program asked holds the same sound:
    // either way the answers are no backup.
    bool TookEffect() const;

private:
    SequenceStep Ask();
    SequenceStep Request();
    SequenceStep Next();

    SynthAddress address;
    std::optional<PatchBytes> previous; // the sound before the program change asked for
    ProgramLoad load;
    bool pausing = false; // the timer runs a pause, after which the request goes
    // The program whose answer was the sound before, kept before any load was seen;
    // while asked again at the end, the one asked.
    std::vector<int> unsure;
    bool askingAgain = false;
    int keptCount = 0;
    std::array<std::optional<Dw6000Dump>, kProgramCount> dumps{};
    int program = 0;
    int unanswered = 0; // requests for this program that no answer has met yet
    bool retried = false;
    bool givenUp = false; // left out: waiting once more for what may still come
    bool started = false;
    bool finished = false;
    bool cancelled = false;
};

struct WriteJob {
    int program; // 0-63
    PatchBytes patch;
    // A patch of the rows keeps the synthesizer's bits no row holds; a stored one is
    // written whole.
    OtherBits bits = OtherBits::Held;
};

// For each job in order, the patch is loaded into the edit buffer as parameter changes
// (only the bytes that differ from what the synthesizer holds) and read back with a data
// save request. The synthesizer stores whatever its edit buffer holds and says "write
// completed" either way, so the write request goes only when every parameter's bits read
// back are those the load should have made (bits no parameter holds may stay as the
// synthesizer kept them); the next job follows write completed. A read-back
// that differs stops everything, naming the first byte that differs, and so do a write
// error, and silence after one more try. A job whose request went twice is followed by
// the next once both answers came or the timer ran out once more, so a late answer is
// never taken for the next job's.
//
// With readBack (a bank), every program written is read back at the end with a program
// change and a data save request, and those that differ from what was written are named;
// an answer equal to the sound before the program change is asked for again as
// ProgramLoad says. Program changes go on the synthesizer's channel and SysEx in its form;
// an answer is taken whatever the n of its format byte.
class WriteSequence : public SynthSequence {
public:
    enum class Outcome { Running, Written, NotTaken, Refused, NoAnswer, Cancelled };

    // held: what the synthesizer is known to hold, as the link follows it while the
    // sequence runs; it must outlive the sequence.
    WriteSequence(std::vector<WriteJob> jobs, const HeldPatch& held, bool readBack = false,
                  SynthAddress address = {});
    SequenceStep Start() override;
    SequenceStep Answer(std::span<const uint8_t> block) override;
    SequenceStep Timeout() override;
    SequenceStep Cancel() override;
    bool Ended() const override { return outcome != Outcome::Running; }

    // A load that the read-back showed not to have arrived: the first byte that differs.
    struct Mismatch {
        int program;
        int byte;
        uint8_t held; // as read back
        uint8_t sent; // as the load should have made it
    };

    Outcome Result() const { return outcome; }
    // Programs written, in order.
    const std::vector<int>& Written() const { return written; }
    // The program being written when the sequence stopped without finishing.
    int StoppedAt() const;
    const std::optional<Mismatch>& NotTaken() const { return notTaken; }
    // Programs read back at the end of a bank that differ from what was written, and
    // those that did not answer the read-back.
    const std::vector<int>& ReadBackDiffers() const { return readBackDiffers; }
    const std::vector<int>& ReadBackSilent() const { return readBackSilent; }
    // A job was read back with bits no parameter holds other than loaded, and written as
    // the synthesizer kept them: an instrument whose parameter changes leave them alone,
    // as the waveform expansion's wave bank is reported to.
    bool OtherBitsKept() const { return otherBitsKept; }
    int JobCount() const { return static_cast<int>(jobs.size()); }
    // Steps done so far of StepCount(): a job written, a program read back.
    int StepsDone() const;
    int StepCount() const;

private:
    enum class Phase { Verify, Write, ReadBack };

    SequenceStep LoadAndVerify();
    SequenceStep AskReadBack();
    SequenceStep ReadBackRequest();
    SequenceStep AfterJob();
    SequenceStep AfterReadBack();
    SequenceStep Stop(Outcome why);
    SequenceStep Restart() const { return {{}, SequenceStep::Timer::Restart}; }

    std::vector<WriteJob> jobs;
    std::vector<PatchBytes> loaded; // per job, what its load should leave in the edit buffer
    const HeldPatch& held;
    bool readBack;
    SynthAddress address;
    Phase phase = Phase::Verify;
    std::size_t next = 0; // the job (or, reading back, the written program) at hand
    int unanswered = 0;   // requests for it that no answer has met yet
    bool retried = false; // its request went twice
    bool done = false;    // its answer came: it waits only for a late one
    bool givenUp = false; // reading back: it stayed silent twice
    Outcome outcome = Outcome::Running;
    std::vector<int> written;
    std::optional<Mismatch> notTaken;
    std::vector<int> readBackDiffers;
    std::vector<int> readBackSilent;
    bool otherBitsKept = false;
    // Reading back: the sound before the program change asked for, the load's time, and
    // whether the timer runs a pause after which the request goes.
    PatchBytes previous{};
    ProgramLoad load;
    bool pausing = false;
};

// F0 42 3n 04 11 pp F7: write the edit buffer into program pp (0-63).
MidiBytes WriteRequest(int program, int nibble = 0);
// Cn pp: program change on channel n (0 for MIDI channel 1).
MidiBytes ProgramChange(int program, int channel = 0);
