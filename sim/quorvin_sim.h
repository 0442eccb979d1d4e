#pragma once
// What quorvin-sim does between its ports and its terminal: both instruments, the
// commands typed to them, and the answers they hold back (a synthesizer on hold, a slow
// controller). What it prints and sends goes to a sink, so that the program puts it on
// its terminal and ports and a test records it.
//
// Not thread-safe: the program calls it from its main thread only, the messages its
// ports received queued for it there.
#include "sim/bcr2000_sim.h"
#include "sim/dw6000_sim.h"
#include "sim/midi_message.h"
#include "sim/sim_options.h"

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

enum class SimInstrument { Synth, Controller };

class SimSink {
public:
    virtual ~SimSink() = default;
    // A line for the terminal, without its newline.
    virtual void Print(const std::string& line) = 0;
    // A message out of the instrument's output port.
    virtual void Send(SimInstrument from, const MidiMessage& message) = 0;
};

class QuorvinSim {
public:
    using Clock = std::chrono::steady_clock;

    // Programs the controller from the set-up file of the options, if any; throws
    // std::runtime_error when a line of it is refused or it cannot be read.
    QuorvinSim(const SimOptions& options, SimSink& sink);

    // Bytes that came in at an instrument's input port: what the instrument made of
    // them is printed and its answers sent, held or delayed.
    void Receive(SimInstrument to, const uint8_t* data, size_t size);

    // One command line; false when it asks to stop. Throws std::invalid_argument with
    // the message for the user.
    bool Command(const std::string& line);

    // When the first of the controller's late answers is due; none when none waits.
    std::optional<Clock::time_point> NextAnswerDue() const;
    // Sends the late answers due by now, in the order they were made.
    void SendDueAnswers(Clock::time_point now);

private:
    void ProgramController(const std::string& path);
    bool LosesAnswer(const MidiMessage& reply);
    void SendControls(const std::string& what, const MidiMessages& messages);
    void ShowSynth();
    void ShowProgram(int program);

    SimSink& sink;
    Dw6000Sim synth;
    // A synthesizer slow to answer: its answers wait while holding.
    bool holding = false;
    std::vector<MidiMessage> held;
    Bcr2000Sim controller;
    const std::chrono::milliseconds answerDelay;
    // An answer lost on the way, as a late JACK client loses it: the BCL index whose
    // answer is not sent (-1 for none), and whether every time or once.
    const int lostAnswerIndex;
    const bool loseAlways;
    bool answerLost = false;
    // The control changes the controller receives are printed too.
    const bool verbose;
    std::deque<std::pair<Clock::time_point, MidiMessage>> lateAnswers;
};
