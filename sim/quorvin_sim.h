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
    // The BCR2000 switched off (its ports go, as a USB device's do) or on again (they
    // come back).
    virtual void ControllerPower(bool /*on*/) {}
};

class QuorvinSim {
public:
    using Clock = std::chrono::steady_clock;

    // Programs the controller from the set-up file of the options, if any; throws
    // std::runtime_error when a line of it is refused or it cannot be read.
    QuorvinSim(const SimOptions& options, SimSink& sink);

    // Bytes that came in at an instrument's input port at now: what the instrument made
    // of them is printed and its answers sent, held or delayed. Over a cable at MIDI's
    // rate they reach the DW-6000 only once they would have crossed it.
    void Receive(SimInstrument to, const uint8_t* data, size_t size,
                 Clock::time_point now = Clock::now());

    // One command line; false when it asks to stop. Throws std::invalid_argument with
    // the message for the user.
    bool Command(const std::string& line);

    // When the first of the messages on their way (the controller's late answers, the
    // DW-6000's on its cable either way) is due; none when none is on its way.
    std::optional<Clock::time_point> NextAnswerDue() const;
    // Delivers the messages due by now, each way in the order they were made.
    void SendDueAnswers(Clock::time_point now);

    // A byte's time on a MIDI cable: ten bits at 31,250 baud.
    static constexpr std::chrono::microseconds kCableByteTime{320};
    // How long "power" leaves the BCR2000 off: long enough for a program to see its ports
    // gone.
    static constexpr std::chrono::seconds kPowerOffTime{1};

private:
    // Messages on their way, each with when it arrives.
    using OnCable = std::deque<std::pair<Clock::time_point, MidiMessage>>;

    void SynthReceive(const MidiMessage& message, Clock::time_point at);
    void SynthSend(const MidiMessage& message, Clock::time_point at);
    // The message put on a cable that is free at `free`, from `at`: when it has crossed.
    static Clock::time_point Cross(const MidiMessage& message, Clock::time_point at,
                                   Clock::time_point& free);
    void ProgramController(const std::string& path);
    bool LosesAnswer(const MidiMessage& reply);
    bool LosesLine(const uint8_t* data, size_t size);
    void SendControls(const std::string& what, const MidiMessages& messages);
    void ShowSynth();
    void ShowProgram(int program);
    // Starts the controller's busy time at now when it received or loaded a preset.
    void NoteLoaded(Clock::time_point now);
    void PrintControllerLog();
    void ShowPresets();

    SimSink& sink;
    Dw6000Sim synth;
    // A synthesizer slow to answer: its answers wait while holding.
    bool holding = false;
    std::vector<MidiMessage> held;
    // The DW-6000's MIDI cable at 31,250 baud, one message after another each way: what
    // is on it, and when each way is free again. Without it, messages cross at once.
    const bool cable;
    OnCable toSynth;
    OnCable fromSynth;
    Clock::time_point toSynthFree{};
    Clock::time_point fromSynthFree{};
    Bcr2000Sim controller;
    const std::chrono::milliseconds answerDelay;
    // An answer lost on the way, as a late JACK client loses it: the BCL index whose
    // answer is not sent (-1 for none), and whether every time or once.
    const int lostAnswerIndex;
    const bool loseAlways;
    bool answerLost = false;
    // A line lost on the way before the controller: the count of BCL lines received at
    // which it is lost (0 for none), and the count so far.
    const int lostLine;
    int linesReceived = 0;
    // The control changes the controller receives are printed too.
    const bool verbose;
    // Mode S-3: what the controller receives goes out again at once.
    const bool s3Thru;
    OnCable lateAnswers;
    const std::chrono::milliseconds busyTime;
    Clock::time_point busyUntil{};
    // While "power" has it off: when it comes on again.
    std::optional<Clock::time_point> powerOnAt;
};
