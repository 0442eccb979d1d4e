#pragma once
// A BCR2000 in software: its BCL interpreter and its controls, bytes in and bytes out,
// with no MIDI ports and no threads of its own.
//
// Modelled: control changes only (.easypar CC); encoder modes absolute, absolute/14
// (controller and controller + 32) and relative-1 to relative-3; button modes toggleon,
// toggleoff and increment. Other message types and modes are answered with "invalid
// argument", so a preset that needs them is noticed rather than half-played. A turn has
// one of the four speeds, each with its resolution: the value moves by positions ×
// resolution / 96, what a position adds short of a whole step kept for the next one.
// After a turn that sends a value the encoder ignores control changes for it for the dead
// time.
//
// increment (positive steps only): each press adds the step to the button's value and
// sends the result; a result past value1 wraps to value2, so value1 127, value2 0, step 8
// sends 0, 8, ..., 120, 0, ... The first press starts from .default, and a value arriving
// by control change is where the next press steps on from. value1 must be the higher of
// the two: with value1 below value2 the button sticks, every press sending value2.
//
// Its 32 memories (bcr2000_memories.cpp): "$store N" and "$recall N", the computer's
// requests to select a preset, for the memories' names and for a preset's BCL lines,
// PRESET < and > (buttons 63 and 64) with .lock off, and a power cycle that loses the edit
// buffer. Each preset received (at its "$end") or loaded makes it busy for a while: the
// caller keeps that time (TakeLoaded).
#include "sim/midi_message.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

enum class BclError : uint8_t {
    None = 0,
    UnknownToken = 1,
    DataWithoutToken = 2,
    ArgumentMissing = 3,
    WrongDevice = 4,
    WrongRevision = 5,
    MissingRevision = 6,
    BadItemIndex = 9,
    NotANumber = 10,
    ValueOutOfRange = 11,
    InvalidArgument = 12,
    InvalidCommand = 13,
    WrongArgumentCount = 14,
    TooMuchData = 15,
    Sequence = 22,
    WrongContext = 23,
};
const char* BclErrorText(BclError error);

enum class EncoderMode { Absolute, Absolute14, Relative1, Relative2, Relative3 };
enum class ButtonMode { ToggleOn, ToggleOff, Increment };
// The words BCL writes them as: "absolute", "toggleon".
const char* EncoderModeName(EncoderMode mode);
const char* ButtonModeName(ButtonMode mode);

struct BcrEncoder {
    bool programmed = false; // has a valid .easypar
    int channel = 1;         // 1-16
    int controller = 0;
    int minimum = 0;
    int maximum = 127;
    EncoderMode mode = EncoderMode::Absolute;
    std::string ring = "1dot";
    bool showValue = true;
    std::array<int, 4> resolution{96, 96, 96, 96};
    int defaultValue = 0;
    int value = 0;  // what the ring shows
    int travel = 0; // detents × resolution not yet worth a whole step

    int Low() const { return std::min(minimum, maximum); }
    int High() const { return std::max(minimum, maximum); }
};

struct BcrButton {
    bool programmed = false;
    int channel = 1;
    int controller = 0;
    int value1 = 127;
    std::optional<int> value2 = 0; // empty: "off", nothing sent on release
    ButtonMode mode = ButtonMode::ToggleOff;
    int step = 1;
    bool showValue = true;
    int defaultValue = 0;
    int value = 0;
    bool lit = false;

    // An incoming or stepped value lights the button when it is nearer value1 than
    // value2; with value2 "off", when it is value1.
    bool LitFor(int v) const;
};

struct BcrPreset {
    std::string name;
    bool snapshot = false;
    bool request = false;
    int egroups = 4;
    bool fkeys = true;
    bool lock = false;
    std::array<BcrEncoder, 56> encoders{}; // $encoder 1-56 at index 0-55
    std::array<BcrButton, 64> buttons{};   // $button 1-64 at index 0-63
};

// How a BCR2000 answers the requests the reference leaves open, and which preset it loads
// at power-on.
struct BcrMemoryOptions {
    // The request for the edit buffer (40 7F) is answered; without it, left unanswered
    // while the stored presets' are answered.
    bool answersEditBuffer = true;
    // At power-on the preset loaded or stored last before (else preset 1).
    bool powerOnLast = false;
};

class Bcr2000Sim {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr int kEncoderCount = 56;
    static constexpr int kButtonCount = 64;
    static constexpr int kPresetCount = 32;
    // Turning speeds, slow first, as .resolution lists them.
    static constexpr int kSpeedCount = 4;

    // deviceId 1-16. Starts with the factory preset in the edit buffer and in preset 1.
    explicit Bcr2000Sim(int deviceId = 1, BcrMemoryOptions memoryOptions = {});

    // BCL lines (each answered with its reply) and control changes (feedback), arriving
    // at `at`. Reads data[0, size) only.
    MidiMessages Receive(const uint8_t* data, size_t size, Clock::time_point at = Clock::now());

    // The controls; numbers as in BCL. They return the control changes sent. A turn is
    // made at `at` with speed 1 (slow) to kSpeedCount.
    MidiMessages Turn(int encoder, int detents, int speed = 1, Clock::time_point at = Clock::now());
    MidiMessages Press(int button);
    MidiMessages Release(int button);

    // From now on the BCL line with this index is taken as usual but answered with error,
    // so that a sender's handling of a refusal can be shown.
    void RefuseLine(int index, BclError error) {
        refusedIndex = index;
        refusal = error;
    }
    // From now on `off` as a button's value2 is not a number to the controller, as to a
    // firmware that takes there only the numbers every published preset file writes.
    void RefuseOffAsValue2() { offValue2Taken = false; }
    // From now on the $end line is taken but never answered, as by a firmware that
    // answers every line but the last.
    void LeaveEndUnanswered() { endAnswered = false; }

    // How long after a turn the encoder ignores a control change for it (none unless
    // told).
    void SetDeadTime(std::chrono::milliseconds time) { deadTime = time; }

    // What the controller made of each message received since the last call, in words.
    std::vector<std::string> TakeLog();

    int DeviceId() const { return deviceId; }
    const BcrPreset& EditBuffer() const { return edit; }
    const BcrEncoder& Encoder(int encoder) const;
    const BcrButton& Button(int button) const;
    // One line per programmed control: its programming, value and LED.
    std::vector<std::string> DescribeControls() const;

    static BcrPreset FactoryPreset();

    // The memory (1-32) the edit buffer was loaded from or stored to; 0 after a preset
    // came over MIDI and was not stored.
    int ActiveMemory() const { return active; }
    const BcrPreset& Stored(int memory) const;
    // Switched off and on: the edit buffer lost, a stored preset loaded.
    void PowerOn();
    // Whether a preset was received or loaded since the last call: the controller is busy
    // setting it up.
    bool TakeLoaded() { return std::exchange(loaded, false); }

private:
    BclError Interpret(int index, const std::string& text);
    BclError Execute(const std::vector<std::string>& words);
    BclError Command(const std::vector<std::string>& words);
    BclError PresetOption(const std::vector<std::string>& words);
    BclError EncoderOption(BcrEncoder& encoder, const std::vector<std::string>& words);
    BclError ButtonOption(BcrButton& button, const std::vector<std::string>& words);
    void HandleSysex(std::span<const uint8_t> message, MidiMessages& replies);
    void HandleControlChange(int channel, int controller, int value, Clock::time_point at);
    // The computer's requests about presets (select, names, a preset's lines); false for
    // any other message.
    bool HandlePresetRequest(std::span<const uint8_t> message, MidiMessages& replies);
    // Memory (1-32) into the edit buffer.
    void Load(int memory);
    // PRESET < (-1) or > (+1).
    void StepPreset(int step);

    enum class Context { None, Preset, Encoder, Button };

    int deviceId;
    BcrPreset edit;
    std::array<BcrPreset, kPresetCount> stored{};
    bool blockOpen = false; // between $rev and $end
    int expectedIndex = 0;
    Context context = Context::None;
    int contextItem = 0; // index of the control being programmed
    std::vector<std::string> log;
    int refusedIndex = -1;
    BclError refusal = BclError::None;
    bool offValue2Taken = true;
    bool endAnswered = true;
    std::chrono::milliseconds deadTime{0};
    // When each encoder ($encoder 1-56 at 0-55) was last turned.
    std::array<std::optional<Clock::time_point>, kEncoderCount> turnedAt{};
    BcrMemoryOptions memoryOptions;
    int active = 1;
    int lastLoaded = 1; // the memory loaded or stored last, for powerOnLast
    bool loaded = false;
};
