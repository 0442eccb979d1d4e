#pragma once
// The two conversations the library has with the synthesizer, as pure state machines:
// the backup of its 64 programs and the write of patches into them. Each is fed the
// SysEx answers from the synthesizer and the timeouts of one timer, and says what to send
// next and what to do with the timer; the window only carries bytes and runs the timer.
#include "library/patch_names.h"
#include "library/syx_file.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

using MidiBytes = std::vector<uint8_t>;

struct SequenceStep {
    enum class Timer { Keep, Restart, Stop };
    std::vector<MidiBytes> send; // to the synthesizer, in order
    Timer timer = Timer::Keep;
};

// For each program 0-63 in order: a program change on channel 1 and a data save request;
// the dump that answers is kept and the next program asked for at once. A program that
// stays silent is asked once more, then left out.
//
// A dump names no program, so an answer that comes late would be taken for the program
// asked next. Once a program was asked twice, the next one is asked only when both
// answers came or the timer ran out once more: the first answer is kept, the other
// dropped, and a program left out drops what still comes for it.
class BackupSequence {
public:
    SequenceStep Start();
    // A SysEx block from the synthesizer; anything but a whole channel-1 dump is ignored.
    SequenceStep Answer(std::span<const uint8_t> block);
    SequenceStep Timeout();
    SequenceStep Cancel();

    bool Running() const { return started && !finished; }
    bool Cancelled() const { return cancelled; }
    // Programs answered or given up so far.
    int Done() const { return program; }
    const std::array<std::optional<Dw6000Dump>, kProgramCount>& Dumps() const { return dumps; }
    // Programs that never answered, in order.
    std::vector<int> Missing() const;

private:
    SequenceStep Ask();
    SequenceStep Next();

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
    Dw6000Dump dump;
};

// For each job in order: the dump into the edit buffer, then the write request for its
// program; the next job follows write completed. Write error stops everything; silence
// is met with the job sent once more, then stops everything too. A job sent twice is
// followed by the next once both answers came or the timer ran out once more, so a late
// answer is never taken for the next job's.
class WriteSequence {
public:
    enum class Outcome { Running, Written, Refused, NoAnswer, Cancelled };

    explicit WriteSequence(std::vector<WriteJob> jobs);
    SequenceStep Start();
    SequenceStep Answer(std::span<const uint8_t> block);
    SequenceStep Timeout();
    SequenceStep Cancel();

    Outcome Result() const { return outcome; }
    // Programs written, in order.
    const std::vector<int>& Written() const { return written; }
    // The program being written when the sequence stopped without finishing.
    int StoppedAt() const;
    int JobCount() const { return static_cast<int>(jobs.size()); }

private:
    SequenceStep Send();
    SequenceStep Stop(Outcome why);

    SequenceStep Advance();

    std::vector<WriteJob> jobs;
    std::size_t next = 0;
    int unanswered = 0; // sends of this job that no answer has met yet
    bool retried = false;
    bool completed = false; // this job's write completed
    Outcome outcome = Outcome::Running;
    std::vector<int> written;
};

// F0 42 30 04 11 pp F7: write the edit buffer into program pp (0-63).
MidiBytes WriteRequest(int program);
// C0 pp: program change on channel 1.
MidiBytes ProgramChange(int program);
