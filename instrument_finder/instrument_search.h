#pragma once
// The search for the instruments among the system's ports, as a state machine driven by
// what is heard and by one single-shot timer, free of Qt and of the ports.
//
// 1. Who is there: both identity requests go to one output at a time, the next output
//    asked only after the window of the one before and a quiet gap, so a reply belongs
//    to the output whose window it came in (pairing.h). The windows are short, so that
//    twenty ports are asked within a second.
// 2. Each instrument found on one route is asked again, alone: the controller for who it
//    is, the synthesizer for its patch with the format byte 30, then, when no patch comes,
//    with 3n on the editor's channel n (synth_address.h). The one it answers is its SysEx
//    form. Its channel is never taken from an answer: no SysEx tells it.
// A reply that came too late for the short windows, or a route that does not answer when
// asked alone (a late reply taken for the next output's), has every output asked again
// with long windows. A synthesizer that still sends no patch keeps its route, its form not
// known.
#include "instrument_finder/pairing.h"
#include "synth/synth_address.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct SearchTiming {
    int windowMs = 40; // replies counted after a request
    int stepMs = 48;   // from one output's request to the next's
    int slowWindowMs = 250;
    int slowStepMs = 300;
    int answerMs = 250; // for an instrument asked alone
};

struct SearchResult {
    Pairing pairing;
    // The SysEx form the one synthesizer sent its patch for, if it did.
    std::optional<SysexForm> form;
};

class InstrumentSearch {
public:
    // The outputs, the timer and the end, as the window has them.
    class Wire {
    public:
        virtual ~Wire() = default;
        virtual void Send(const std::string& output, std::span<const uint8_t> message) = 0;
        // Single-shot; starting it again replaces the one running.
        virtual void StartTimer(int ms) = 0;
        // The search has ended; Result() holds what it found.
        virtual void Finished() = 0;
    };

    explicit InstrumentSearch(Wire& wire, SearchTiming timing = {});

    // Asks outputs, in their order; with none it ends at once. synthChannel (0-15) is the
    // editor's, for a synthesizer that takes SysEx on its own channel only.
    void Start(std::vector<std::string> outputs, int64_t nowMs, int synthChannel = 0);
    // A message heard on input (any input, any message).
    void Heard(const std::string& input, std::span<const uint8_t> message, int64_t nowMs);
    void TimerDue(int64_t nowMs);

    bool Running() const { return phase != Phase::Idle; }
    const SearchResult& Result() const { return result; }

private:
    enum class Phase : uint8_t { Idle, Asking, ConfirmingController, ConfirmingSynth };

    void AskNext(int64_t nowMs);
    void Paired(int64_t nowMs);
    void ConfirmSynth();
    void AskSynthIn(SysexForm form);
    // The routes found do not hold: every output asked again with long windows, unless
    // they were already.
    bool AskSlowly(int64_t nowMs);
    void Finish();

    Wire& wire;
    const SearchTiming timing;
    Phase phase = Phase::Idle;
    bool slow = false;
    std::vector<std::string> outputs;
    std::size_t next = 0;
    std::vector<IdRequestSent> sent;
    std::vector<ReplyHeard> heard;
    int synthChannel = 0;
    SysexForm formAsked = SysexForm::Plain;
    SearchResult result;
};
