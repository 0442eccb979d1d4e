/*
 * Runs the instrument search as a state machine that is moved on only by Heard and TimerDue. Start
 * resets everything and asks the first output, and each timer step asks the next one while Heard
 * records every message. After the last step Paired matches the replies to outputs. If one
 * controller route was found it is confirmed, then the one synthesizer route, and Finish sets Idle
 * and tells the wire. When a reply came late or a route stays silent, AskSlowly restarts the
 * asking once with the slow timings.
 */
#include "instrument_finder/instrument_search.h"

#include "synth/dw6000_sysex.h"

#include <algorithm>
#include <utility>

InstrumentSearch::InstrumentSearch(Wire& wire_, SearchTiming timing_)
    : wire(wire_), timing(timing_) {}

// Clears everything from an earlier run, so a search may be started again; with no outputs it
// finishes without sending anything.
void InstrumentSearch::Start(std::vector<std::string> outputs_, int64_t nowMs, int channel) {
    outputs = std::move(outputs_);
    synthChannel = channel;
    slow = false;
    next = 0;
    sent.clear();
    heard.clear();
    result = {};
    if (outputs.empty()) {
        Finish();
        return;
    }
    phase = Phase::Asking;
    AskNext(nowMs);
}

void InstrumentSearch::AskNext(int64_t nowMs) {
    // Only reached while next < outputs.size(): Start checks for empty, TimerDue checks the count,
    // and AskSlowly restarts at 0 on a non-empty list.
    const std::string& output = outputs[next++];
    wire.Send(output, kDw6000IdRequest);
    wire.Send(output, kBcr2000IdRequest);
    // The send time opens this output's reply window in PairReplies.
    sent.push_back({output, nowMs});
    // The step is longer than the window (48 against 40, slow 300 against 250), leaving a quiet
    // gap before the next output is asked.
    wire.StartTimer(slow ? timing.slowStepMs : timing.stepMs);
}

void InstrumentSearch::Heard(const std::string& input, std::span<const uint8_t> message,
                             int64_t nowMs) {
    switch (phase) {
    case Phase::Idle:
        return;
    case Phase::Asking:
        heard.push_back({input, {message.begin(), message.end()}, nowMs});
        return;
    case Phase::ConfirmingController: {
        // This phase is entered only after Paired found exactly one controller route, and result
        // stays unchanged until AskSlowly clears it.
        const Bcr2000Route& route = *result.pairing.Bcr2000();
        if (input == route.from && ReadBcr2000Id(message) == route.id)
            ConfirmSynth();
        return;
    }
    case Phase::ConfirmingSynth: {
        // ConfirmingSynth is entered only when Dw6000() is non-null, so front() is the one route.
        if (input == result.pairing.dw6000.front().from && IsWholeDw6000Dump(message)) {
            // The form recorded is the last one asked; a patch answering Plain ends the search
            // without trying OnChannel.
            result.form = formAsked;
            Finish();
        }
        return;
    }
    }
}

void InstrumentSearch::TimerDue(int64_t nowMs) {
    switch (phase) {
    case Phase::Idle:
        return;
    case Phase::Asking:
        if (next < outputs.size())
            AskNext(nowMs);
        else
            Paired(nowMs);
        return;
    case Phase::ConfirmingController:
        // A silent controller causes one slow round; if that round was already slow, the route is
        // kept and the synth is checked anyway.
        if (!AskSlowly(nowMs))
            ConfirmSynth();
        return;
    // Plain, then OnChannel if the channel is not 0, then one slow round; if none brings a patch,
    // form stays empty.
    case Phase::ConfirmingSynth:
        // On channel 1 both forms are the same bytes.
        if (formAsked == SysexForm::Plain && synthChannel != 0)
            AskSynthIn(SysexForm::OnChannel);
        else if (!AskSlowly(nowMs))
            Finish();
        return;
    }
}

void InstrumentSearch::Paired(int64_t nowMs) {
    const int windowMs = slow ? timing.slowWindowMs : timing.windowMs;
    result.pairing = PairReplies(sent, heard, windowMs);
    // An instrument's answer that came after its window: the windows are too short for
    // this system.
    const bool late = std::ranges::any_of(heard, [&](const ReplyHeard& reply) {
        const bool answer = IsDw6000Id(reply.bytes) || ReadBcr2000Id(reply.bytes).has_value();
        return answer && std::ranges::none_of(sent, [&](const IdRequestSent& request) {
                   return reply.ms >= request.ms && reply.ms < request.ms + windowMs;
               });
    });
    // AskSlowly refuses a second slow round, and the search then goes on with what was paired.
    if (late && AskSlowly(nowMs))
        return;
    if (const Bcr2000Route* route = result.pairing.Bcr2000()) {
        phase = Phase::ConfirmingController;
        wire.Send(route->to, kBcr2000IdRequest);
        wire.StartTimer(timing.answerMs);
        return;
    }
    ConfirmSynth();
}

void InstrumentSearch::ConfirmSynth() {
    const Dw6000Route* route = result.pairing.Dw6000();
    if (route == nullptr) {
        Finish();
        return;
    }
    phase = Phase::ConfirmingSynth;
    AskSynthIn(SysexForm::Plain);
}

void InstrumentSearch::AskSynthIn(SysexForm form) {
    formAsked = form;
    wire.Send(result.pairing.Dw6000()->to,
              DumpRequestMessage(SynthAddress{synthChannel, form}.SysexNibble()));
    wire.StartTimer(timing.answerMs);
}

bool InstrumentSearch::AskSlowly(int64_t nowMs) {
    if (slow)
        return false;
    slow = true;
    next = 0;
    sent.clear();
    heard.clear();
    result = {};
    phase = Phase::Asking;
    AskNext(nowMs);
    return true;
}

void InstrumentSearch::Finish() {
    // Idle comes first, so Running() is false once Finished is called and later Heard or TimerDue
    // calls do nothing.
    phase = Phase::Idle;
    wire.Finished();
}
