#include "synth/synth_link.h"

#include <utility>

namespace {

constexpr uint8_t kParameterChange = 0x41;

bool IsParamChange(std::span<const uint8_t> message) {
    return message.size() == 8 && message[0] == 0xF0 && message[1] == 0x42 &&
           (message[2] & 0xF0) == 0x30 && message[3] == 0x04 && message[4] == kParameterChange &&
           message[5] < kPatchByteCount;
}

bool IsProgramChange(std::span<const uint8_t> message) {
    return !message.empty() && (message[0] & 0xF0) == 0xC0;
}

} // namespace

SynthLink::SynthLink(Wire& wire_) : wire(wire_) {}

void SynthLink::Send(std::span<const uint8_t> message) {
    if (!wire.Open())
        return;
    wire.Send(message);
    if (IsParamChange(message)) {
        held.bytes[message[5]] = message[6];
        held.known.set(message[5]);
        editsDuringFetch.Sent(message[5]);
    } else if (IsProgramChange(message)) {
        held.known.reset();
        program = message[1] & 0x3F;
        editsDuringFetch.ProgramChanged();
    }
}

void SynthLink::Heard(std::span<const uint8_t> block, const EditsDuringFetch::Bytes& newer) {
    if (!IsWholeDw6000Dump(block))
        return;
    for (int byte = 0; byte < kPatchByteCount; ++byte) {
        const auto at = static_cast<std::size_t>(byte);
        if (!newer.test(at))
            held.bytes[at] = block[kPatchDataOffset + at];
    }
    held.known.set();
}

void SynthLink::SetChannel(int newChannel) {
    if (newChannel == channel)
        return;
    channel = newChannel;
    held.known.reset();
}

void SynthLink::SetForm(SysexForm form_, bool known) {
    form = SysexFormProbe(form_, known);
}

void SynthLink::RequestPatch() {
    // While a conversation runs its answers are its own: an answer to the window would
    // be taken for one of them.
    if (!wire.Open() || Busy() || waiting)
        return;
    const auto request = DumpRequestMessage(Address().SysexNibble());
    Send(request);
    if (!editsDuringFetch.Waiting())
        wire.StartTimer(Timer::Fetch, kFetchAnswerMs);
    editsDuringFetch.RequestSent();
    windowAnswerDue = true;
    // On channel 1 the other form is the same bytes: only a new connection's request is
    // asked again.
    if (askAgain || channel != 0)
        wire.StartTimer(Timer::Refetch, kRefetchMs);
}

void SynthLink::RequestPatchOnNewLink() {
    held.known.reset();
    askAgain = true;
    RequestPatch();
}

void SynthLink::RefetchDue() {
    if (!windowAnswerDue || Busy() || waiting)
        return;
    if (form.Unanswered(channel) || std::exchange(askAgain, false))
        RequestPatch();
}

void SynthLink::FetchTimedOut() {
    editsDuringFetch.Expired();
}

void SynthLink::ProgramChanged(int program_) {
    held.known.reset();
    program = program_;
    editsDuringFetch.ProgramChanged();
}

void SynthLink::BackTo(std::optional<int> before) {
    if (!before) {
        program.reset();
        return;
    }
    if (program != before) {
        const uint8_t change[] = {static_cast<uint8_t>(0xC0 | (channel & 0x0F)),
                                  static_cast<uint8_t>(*before)};
        Send(change);
    }
}

void SynthLink::SendRow(int row, const PatchBytes& rows) {
    const int byte = kParamRows[static_cast<std::size_t>(row)].dumpIndex;
    const auto at = static_cast<std::size_t>(byte);
    const uint8_t value =
        held.known.test(at) ? WithRowBits(held.bytes[at], rows[at], byte) : rows[at];
    Send(ParamChangeMessage(byte, value, Address().SysexNibble()));
}

std::size_t SynthLink::Load(const PatchBytes& wanted, OtherBits bits) {
    return SendAll(WholeLoadPlan(held, wanted, Address().SysexNibble(), bits));
}

std::size_t SynthLink::LoadChanges(const PatchBytes& wanted) {
    return SendAll(LoadPlan(held, wanted, Address().SysexNibble()));
}

std::size_t SynthLink::SendAll(const std::vector<ParamChangeMsg>& plan) {
    for (const ParamChangeMsg& message : plan)
        Send(message);
    return plan.size();
}

SynthLink::Rows SynthLink::DumpArrived(std::span<const uint8_t> block) {
    wire.StopTimer(Timer::Refetch);
    askAgain = false;
    const EditsDuringFetch::Bytes newer = editsDuringFetch.DumpArrived();
    Heard(block, newer);
    if (IsWholeDw6000Dump(block) && form.Answered() && formLearned)
        formLearned(form.Form());
    windowAnswerDue = false;
    // A request still waiting expires with the oldest's timer: early, it is still
    // matched with the next dump.
    if (!editsDuringFetch.Waiting())
        wire.StopTimer(Timer::Fetch);
    // The conversation waiting for this answer begins once the window has shown it.
    if (waiting)
        wire.StartTimer(Timer::Answer, 0);
    Rows rows;
    for (int row = 0; row < kParamCount; ++row)
        rows[static_cast<std::size_t>(row)] = newer.test(
            static_cast<std::size_t>(kParamRows[static_cast<std::size_t>(row)].dumpIndex));
    return rows;
}

void SynthLink::Start(SynthSequence& started, int timeoutMs, std::function<void()> after) {
    // The window's second request, if one is due, would be answered among the
    // conversation's answers.
    wire.StopTimer(Timer::Refetch);
    answerTimeoutMs = timeoutMs;
    afterStep = std::move(after);
    // A dump answering the window's last request may still be on its way: taken for the
    // conversation's first answer, it would be filed as a program, or fail a write's
    // read-back. The conversation waits for it, or for the timer if it was lost.
    if (windowAnswerDue) {
        waiting = &started;
        wire.StartTimer(Timer::Answer, answerTimeoutMs);
        return;
    }
    Begin(started);
}

void SynthLink::Begin(SynthSequence& started) {
    waiting = nullptr;
    windowAnswerDue = false;
    sequence = &started;
    Carry(sequence->Start());
}

void SynthLink::Answer(std::span<const uint8_t> block) {
    Heard(block);
    if (sequence)
        Carry(sequence->Answer(block));
}

void SynthLink::AnswerTimedOut() {
    if (waiting)
        Begin(*waiting);
    else if (sequence)
        Carry(sequence->Timeout());
}

void SynthLink::Cancel() {
    // One that has not begun ends without a word to the synthesizer.
    if (waiting)
        sequence = std::exchange(waiting, nullptr);
    if (sequence)
        Carry(sequence->Cancel());
}

void SynthLink::Carry(const SequenceStep& step) {
    for (const MidiBytes& message : step.send)
        Send(message);
    if (step.timer == SequenceStep::Timer::Restart)
        wire.StartTimer(Timer::Answer, answerTimeoutMs);
    else if (step.timer == SequenceStep::Timer::Pause)
        wire.StartTimer(Timer::Answer, step.pauseMs);
    else if (step.timer == SequenceStep::Timer::Stop)
        wire.StopTimer(Timer::Answer);
    // Ended: the answers are the window's again, before the caller puts its patch back.
    if (sequence->Ended()) {
        wire.StopTimer(Timer::Answer);
        sequence = nullptr;
    }
    // A copy: the call may start the next conversation.
    if (const std::function<void()> after = afterStep)
        after();
}
