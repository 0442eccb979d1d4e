#pragma once
// The one writer to the synthesizer's port. Everything that changes the sound asks it: a
// row edited, a whole patch loaded, the dump request and its second try, and the
// conversations (a backup, a verified write) that take the synthesizer's answers for a
// while. It keeps what the synthesizer is known to hold, the bytes that a dump on its way
// must not undo, and whose the next answer is. Pure logic, free of Qt: the window gives
// it the port and three single-shot timers.
#include "synth/edits_during_fetch.h"
#include "synth/load_plan.h"
#include "synth/synth_address.h"
#include "synth/param_rows.h"
#include "synth/synth_sequence.h"

#include <bitset>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <vector>

class SynthLink {
public:
    enum class Timer {
        Refetch, // the window's request waits for its answer: asked again at its end
        Answer,  // a conversation waits for an answer
        Fetch,   // the window's requests wait for their answers
    };

    // The port towards the synthesizer and the timers, as the window has them.
    class Wire {
    public:
        virtual ~Wire() = default;
        virtual bool Open() const = 0;
        virtual void Send(std::span<const uint8_t> message) = 0;
        virtual void StartTimer(Timer timer, int ms) = 0;
        virtual void StopTimer(Timer timer) = 0;
    };

    // A request on a connection just made can be lost while the connection is being made
    // or before a restarted synthesizer listens.
    static constexpr int kRefetchMs = 500;
    // A request of the window's not answered within this is taken as lost: a dump that
    // comes later is matched with it once, and with no later request.
    static constexpr int kFetchAnswerMs = 1000;

    explicit SynthLink(Wire& wire);

    // The patch being played, asked for with a data save request, when the port is open
    // and no conversation runs. When no dump has come within kRefetchMs, it is asked for
    // in the other SysEx form, once (synth_address.h).
    void RequestPatch();
    // The same over connections just made, and then once more in the form it went in
    // first. What the synthesizer held before is not known any more.
    void RequestPatchOnNewLink();
    // The refetch timer ran out: no dump came.
    void RefetchDue();
    // The fetch timer ran out: the requests waiting are past their answer timeout.
    void FetchTimedOut();
    // The synthesizer changed program on its own panel: its edit buffer is another patch,
    // and program (0-63) is the one it plays. Nothing sent before it is kept over a dump.
    void ProgramChanged(int program);
    // The program the synthesizer last said it plays, 0-63; none before it said one.
    std::optional<int> Program() const { return program; }
    // After a conversation that changed program: the synthesizer goes back to the program
    // it played before, with a program change on its channel. When that program was not
    // known, the one it plays now is not known either.
    void BackTo(std::optional<int> before);

    // A row edited: its byte goes as one parameter change, the bits of its rows from
    // rows (the patch the rows make), every other bit as the synthesizer holds it.
    void SendRow(int row, const PatchBytes& rows);
    // A whole patch: a parameter change for every byte, so that the synthesizer holds
    // exactly that patch whatever was done on its own panel, which tells nothing. Returns
    // how many messages went.
    std::size_t Load(const PatchBytes& wanted, OtherBits bits = OtherBits::Held);
    // A patch that follows closely on one this link sent (a travel's next step, a row
    // undone): a parameter change for each byte that differs from what the synthesizer
    // holds, or that it is not known to hold.
    std::size_t LoadChanges(const PatchBytes& wanted);

    // The rows a dump leaves as they are: those of the bytes sent since the request it
    // answers, which the synthesizer holds as sent.
    using Rows = std::bitset<kParamCount>;
    // A block from the synthesizer that no conversation took, answering the window's
    // request: the rows whose values in it are older than the synthesizer's.
    Rows DumpArrived(std::span<const uint8_t> block);

    // A conversation takes every answer of the synthesizer until it has ended; afterStep
    // is called after each of its steps has been carried out, also the one that ends it.
    // While an answer to the window's request is still due, it begins once that has
    // come (and been shown) or the answer timer has run out.
    void Start(SynthSequence& sequence, int answerTimeoutMs, std::function<void()> afterStep);
    // A conversation takes the answers; not yet while it waits to begin.
    bool Busy() const { return sequence != nullptr; }
    void Answer(std::span<const uint8_t> block);
    void AnswerTimedOut();
    void Cancel();

    bool Open() const { return wire.Open(); }
    const HeldPatch& Held() const { return held; }
    // The synthesizer's MIDI channel, 0 for channel 1: its program changes go on it, and
    // its SysEx too when it takes SysEx on its channel only. A dump is taken whatever its
    // format byte. A change forgets what the synthesizer held, since another channel may be
    // another synthesizer.
    int Channel() const { return channel; }
    void SetChannel(int channel);
    // The SysEx form its requests go in, and whether an answer has shown it.
    const SysexFormProbe& Form() const { return form; }
    void SetForm(SysexForm form, bool known);
    // Called when a dump answering the window shows a form not known before.
    void OnFormLearned(std::function<void(SysexForm)> learned) { formLearned = std::move(learned); }
    SynthAddress Address() const { return {channel, form.Form()}; }

private:
    // Every message goes here, so that what the synthesizer holds is followed from what
    // it was sent.
    void Send(std::span<const uint8_t> message);
    void Heard(std::span<const uint8_t> block, const EditsDuringFetch::Bytes& newer = {});
    std::size_t SendAll(const std::vector<ParamChangeMsg>& plan);
    void Carry(const SequenceStep& step);
    void Begin(SynthSequence& started);

    Wire& wire;
    HeldPatch held;
    std::optional<int> program;
    EditsDuringFetch editsDuringFetch;
    SynthSequence* sequence = nullptr;
    SynthSequence* waiting = nullptr; // started, waiting for the window's answer
    bool windowAnswerDue = false;     // the window's last request not answered yet
    std::function<void()> afterStep;
    int answerTimeoutMs = 1000;
    int channel = 0;
    SysexFormProbe form;
    std::function<void(SysexForm)> formLearned;
    bool askAgain = false; // a new connection's request goes once more in its first form
};
