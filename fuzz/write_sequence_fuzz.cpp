// Any bytes from the synthesizer, cut into blocks at each 0xF7 (0xF5 standing for a
// timeout), through the synthesizer link running a verified write of three programs
// with the bank's read-back. Whatever comes, a write request goes only after a read-back
// that holds the job's patch, for the job at hand (again after silence), jobs are
// written in order,
// every message sent is one the synthesizer takes, and the write ends once a step
// says so.
#include "fuzz/fuzz_check.h"
#include "library/library_sequences.h"
#include "synth/param_rows.h"
#include "synth/synth_link.h"

#include <vector>

namespace {

class RecordedWire : public SynthLink::Wire {
public:
    bool Open() const override { return true; }
    void Send(std::span<const uint8_t> message) override {
        sent.emplace_back(message.begin(), message.end());
    }
    void StartTimer(SynthLink::Timer, int) override {}
    void StopTimer(SynthLink::Timer) override {}

    std::vector<MidiBytes> sent;
};

bool IsSysEx(const MidiBytes& m, uint8_t kind, std::size_t size) {
    return m.size() == size && m[0] == 0xF0 && m[1] == 0x42 && m[2] == 0x30 && m[3] == 0x04 &&
           m[4] == kind && m.back() == 0xF7;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    RecordedWire wire;
    SynthLink link(wire);
    std::vector<WriteJob> jobs;
    for (int job = 0; job < 3; ++job) {
        PatchBytes patch{};
        for (std::size_t i = 0; i < patch.size(); ++i)
            patch[i] = uint8_t((i * 7 + std::size_t(job) * 13) & 0x7F);
        jobs.push_back({job * 20, patch});
    }
    WriteSequence write(jobs, link.Held(), true);
    std::size_t checked = 0;
    std::size_t requests = 0;
    const auto check = [&] {
        for (; checked < wire.sent.size(); ++checked) {
            const MidiBytes& m = wire.sent[checked];
            if (IsSysEx(m, 0x11, 7)) {
                // Written only what was read back: the held bytes are the dump just heard.
                // A request asked again after silence is the same job's, else the next's.
                const bool again = requests > 0 && m[5] == jobs[requests - 1].program;
                if (!again)
                    FUZZ_CHECK(requests < jobs.size());
                const WriteJob& job = again ? jobs[requests - 1] : jobs[requests++];
                FUZZ_CHECK(m[5] == job.program);
                FUZZ_CHECK(link.Held().AllKnown());
                for (int row = 0; row < kParamCount; ++row)
                    FUZZ_CHECK(RowValue(link.Held().bytes, row) == RowValue(job.patch, row));
            } else if (IsSysEx(m, 0x41, 8)) {
                FUZZ_CHECK(m[5] < kPatchByteCount && m[6] < 0x80);
            } else {
                FUZZ_CHECK(IsSysEx(m, 0x10, 6) || (m.size() == 2 && m[0] == 0xC0 && m[1] < 64));
            }
        }
        FUZZ_CHECK(write.Written().size() <= requests);
        for (std::size_t k = 0; k < write.Written().size(); ++k)
            FUZZ_CHECK(write.Written()[k] == jobs[k].program);
    };
    bool ended = false;
    link.Start(write, 1000, [&] { ended = write.Ended(); });
    check();
    MidiBytes block;
    for (std::size_t k = 0; k < size && !ended; ++k) {
        if (data[k] == 0xF5) {
            link.AnswerTimedOut();
            block.clear();
        } else {
            block.push_back(data[k]);
            if (data[k] != 0xF7)
                continue;
            link.Answer(block);
            block.clear();
        }
        check();
    }
    FUZZ_CHECK(ended != link.Busy());
    if (write.Result() == WriteSequence::Outcome::Written)
        FUZZ_CHECK(write.Written().size() == jobs.size());
    if (const auto& mismatch = write.NotTaken())
        FUZZ_CHECK(mismatch->byte >= 0 && mismatch->byte < kPatchByteCount &&
                   mismatch->held != mismatch->sent);
    return 0;
}
