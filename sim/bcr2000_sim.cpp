/*
 * Simulates a BCR2000 controller that takes MIDI from a computer and input from its panel. Receive
 * splits incoming bytes into messages. System exclusive messages go to HandleSysex, which answers
 * identity and preset requests, or passes a BCL text line through Interpret, Execute, Command and
 * the option handlers and answers it with an error code. Control changes go to
 * HandleControlChange, which moves the matching encoders and buttons. Turn, Press and Release
 * return the MIDI the panel sends, all working on the edit preset, and every step adds a readable
 * line to log, which TakeLog hands over.
 */
#include "sim/bcr2000_sim.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <string_view>

namespace {
// The bytes that follow F0 in every system exclusive message this device accepts or sends.
constexpr uint8_t kBehringerId[] = {0x00, 0x20, 0x32};
constexpr uint8_t kBcr2000Model = 0x15;
// In the device or model byte, 0x7F addresses every device.
constexpr uint8_t kAnyId = 0x7F;
constexpr uint8_t kBclMessage = 0x20;
constexpr uint8_t kBclReply = 0x21;
constexpr uint8_t kIdentityRequest = 0x01;
constexpr uint8_t kIdentityReply = 0x02;
// What a controller with the firmware of the period says it is.
constexpr char kVersionText[] = "BCR2000 1.10";
// Turn divides the accumulated resolution by this value, so a resolution of 96 gives one step per
// detent.
constexpr int kPositionsPerTurn = 96;
// The longest .name text accepted, counted without its quotes.
constexpr int kMaxNameLength = 24;
// The largest 14-bit value. It bounds absolute/14 ranges, resolutions and an unprogrammed
// encoder's default.
constexpr int kMax14 = 16383;

using Words = std::vector<std::string>;

// Words of a line, a quoted string ('…', spaces kept) counting as one word with its
// quotes; comments from ';' on are dropped.
Words SplitWords(const std::string& text) {
    // An unclosed quote runs to the end of the line and keeps only its opening quote, so
    // PresetOption's closing-quote check then fails. A ';' inside quotes does not start a comment.
    // Example: ".name 'a b' ;x" gives ".name" and "'a b'", and "'ab'cd" gives "'ab'" and "cd".
    Words words;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == ';')
            break;
        if (c == ' ' || c == '\t') {
            ++i;
            continue;
        }
        size_t end = i + 1;
        if (c == '\'') {
            while (end < text.size() && text[end] != '\'')
                ++end;
            if (end < text.size())
                ++end;
        } else {
            while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != ';')
                ++end;
        }
        words.push_back(text.substr(i, end - i));
        i = end;
    }
    return words;
}

// Reads words[at] as a whole number within [low, high] into out.
BclError Number(const Words& words, size_t at, int low, int high, int& out) {
    // from_chars accepts a leading minus but no plus sign or spaces, and it must use the whole
    // word. So "12x" is NotANumber, a number too large for int is NotANumber too, and "200"
    // against a high of 127 is ValueOutOfRange. On any error out is left untouched, so a field
    // parsed in place keeps its old value.
    if (at >= words.size())
        return BclError::ArgumentMissing;
    const std::string& word = words[at];
    int value = 0;
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (ec != std::errc() || end != word.data() + word.size())
        return BclError::NotANumber;
    if (value < low || value > high)
        return BclError::ValueOutOfRange;
    out = value;
    return BclError::None;
}

// Reads words[1] of an option line. Exactly one argument is accepted, and only the lowercase words
// "on" and "off".
BclError OnOff(const Words& words, bool& out) {
    if (words.size() < 2)
        return BclError::ArgumentMissing;
    if (words.size() > 2)
        return BclError::WrongArgumentCount;
    if (words[1] != "on" && words[1] != "off")
        return BclError::InvalidArgument;
    out = words[1] == "on";
    return BclError::None;
}

// Exactly `count` words after the token, else missing or too many.
BclError Arguments(const Words& words, size_t count) {
    // With count 1, the words ".mode", "bar" and "x" give WrongArgumentCount, and ".mode" alone
    // gives ArgumentMissing.
    if (words.size() < count + 1)
        return BclError::ArgumentMissing;
    if (words.size() > count + 1)
        return BclError::WrongArgumentCount;
    return BclError::None;
}

std::optional<EncoderMode> EncoderModeFrom(const std::string& word) {
    if (word == "absolute")
        return EncoderMode::Absolute;
    if (word == "absolute/14")
        return EncoderMode::Absolute14;
    if (word == "relative-1")
        return EncoderMode::Relative1;
    if (word == "relative-2")
        return EncoderMode::Relative2;
    if (word == "relative-3")
        return EncoderMode::Relative3;
    return std::nullopt;
}

bool IsRingMode(const std::string& word) {
    for (const char* mode : {"off", "1dot", "1dot/off", "12dot", "12dot/off", "bar", "bar/off",
                             "spread", "pan", "qual", "cut", "damp"})
        if (word == mode)
            return true;
    return false;
}

bool IsPresetOption(const std::string& word) {
    for (const char* option :
         {".name", ".snapshot", ".request", ".egroups", ".fkeys", ".lock", ".init"})
        if (word == option)
            return true;
    return false;
}

bool IsControlOption(const std::string& word) {
    for (const char* option : {".easypar", ".showvalue", ".mode", ".resolution", ".default"})
        if (word == option)
            return true;
    return false;
}

// channel runs from 1 to 16 and becomes the low nibble of the status byte: channel 1 gives 0xB0
// and 16 gives 0xBF.
MidiMessage ControlChange(int channel, int controller, int value) {
    return {static_cast<uint8_t>(0xB0 | (channel - 1)), static_cast<uint8_t>(controller),
            static_cast<uint8_t>(value)};
}

// A relative step as each relative mode writes it in one data byte.
int RelativeCode(EncoderMode mode, int delta) {
    // Clamping to ±63 keeps every code within one 7-bit byte. A delta of -3 becomes 0x7D in
    // relative-1, 61 in relative-2 and 0x43 in relative-3. A delta of +3 becomes 3, 67 and 3.
    delta = std::clamp(delta, -63, 63);
    switch (mode) {
    case EncoderMode::Relative1: // two's complement
        return delta & 0x7F;
    case EncoderMode::Relative2: // offset from 64
        return 64 + delta;
    default: // relative-3: sign in bit 6
        return delta >= 0 ? delta : 0x40 | -delta;
    }
}

std::string OnOffText(bool on) {
    return on ? "on" : "off";
}
} // namespace

const char* EncoderModeName(EncoderMode mode) {
    switch (mode) {
    case EncoderMode::Absolute:
        return "absolute";
    case EncoderMode::Absolute14:
        return "absolute/14";
    case EncoderMode::Relative1:
        return "relative-1";
    case EncoderMode::Relative2:
        return "relative-2";
    case EncoderMode::Relative3:
        return "relative-3";
    }
    // Reached only for a value outside the enum's named cases.
    return "";
}

const char* ButtonModeName(ButtonMode mode) {
    switch (mode) {
    case ButtonMode::ToggleOn:
        return "toggleon";
    case ButtonMode::ToggleOff:
        return "toggleoff";
    case ButtonMode::Increment:
        return "increment";
    }
    return "";
}

const char* BclErrorText(BclError error) {
    switch (error) {
    case BclError::None:
        return "no error";
    case BclError::UnknownToken:
        return "unknown token";
    case BclError::DataWithoutToken:
        return "data without token";
    case BclError::ArgumentMissing:
        return "argument missing";
    case BclError::WrongDevice:
        return "wrong device";
    case BclError::WrongRevision:
        return "wrong revision";
    case BclError::MissingRevision:
        return "missing revision";
    case BclError::BadItemIndex:
        return "bad item index";
    case BclError::NotANumber:
        return "not a number";
    case BclError::ValueOutOfRange:
        return "value out of range";
    case BclError::InvalidArgument:
        return "invalid argument";
    case BclError::InvalidCommand:
        return "invalid command";
    case BclError::WrongArgumentCount:
        return "wrong number of arguments";
    case BclError::TooMuchData:
        return "too much data";
    case BclError::Sequence:
        return "sequence";
    case BclError::WrongContext:
        return "wrong context";
    }
    return "error";
}

// Without value2, the LED is lit only at exactly value1. Otherwise it is lit when v is strictly
// nearer value1 than value2, and a tie counts as dark. With value1 127 and value2 0, 64 is lit but
// 63 is dark. With value1 10 and value2 0, 5 is dark.
bool BcrButton::LitFor(int v) const {
    if (!value2)
        return v == value1;
    return std::abs(v - value1) < std::abs(v - *value2);
}

// Encoders 1-32 send CC 1-32 and encoders 33-56 send CC 81-104. Buttons 1-32 send CC 33-64,
// buttons 33-48 send CC 65-80 and buttons 49-52 send CC 105-108. Every other field keeps the
// BcrEncoder and BcrButton defaults, and buttons from 53 up stay unprogrammed.
BcrPreset Bcr2000Sim::FactoryPreset() {
    BcrPreset preset;
    preset.name = "factory preset 1";
    const auto encoder = [&](int number, int controller) {
        BcrEncoder& e = preset.encoders[static_cast<size_t>(number - 1)];
        e.programmed = true;
        e.controller = controller;
    };
    const auto button = [&](int number, int controller) {
        BcrButton& b = preset.buttons[static_cast<size_t>(number - 1)];
        b.programmed = true;
        b.controller = controller;
    };
    for (int k = 0; k < 32; ++k) {
        encoder(1 + k, 1 + k);
        button(1 + k, 33 + k);
    }
    for (int k = 0; k < 16; ++k)
        button(33 + k, 65 + k);
    for (int k = 0; k < 24; ++k)
        encoder(33 + k, 81 + k);
    for (int k = 0; k < 4; ++k)
        button(49 + k, 105 + k);
    return preset;
}

// Only memory 1 receives the factory preset. The other memories keep default-constructed presets.
Bcr2000Sim::Bcr2000Sim(int deviceId_, BcrMemoryOptions memoryOptions_)
    : deviceId(deviceId_), edit(FactoryPreset()), memoryOptions(memoryOptions_) {
    stored[0] = edit;
}

// Controls are numbered from 1, and at() throws when the number is out of range.
const BcrEncoder& Bcr2000Sim::Encoder(int encoder) const {
    return edit.encoders.at(static_cast<size_t>(encoder - 1));
}

const BcrButton& Bcr2000Sim::Button(int button) const {
    return edit.buttons.at(static_cast<size_t>(button - 1));
}

// The swap leaves log empty, so each line is handed out once.
std::vector<std::string> Bcr2000Sim::TakeLog() {
    std::vector<std::string> taken;
    taken.swap(log);
    return taken;
}

MidiMessages Bcr2000Sim::Receive(const uint8_t* data, size_t size, Clock::time_point at) {
    MidiMessages replies;
    // Each message is dispatched by its status byte: F0 goes to HandleSysex, and Bn is a control
    // change on channel n plus one. Every other kind of message is dropped without a log line.
    for (std::span<const uint8_t> message : SplitMidiMessages(data, size)) {
        if (message[0] == 0xF0)
            HandleSysex(message, replies);
        else if ((message[0] & 0xF0) == 0xB0)
            HandleControlChange((message[0] & 0x0F) + 1, message[1], message[2], at);
    }
    return replies;
}

void Bcr2000Sim::HandleSysex(std::span<const uint8_t> message, MidiMessages& replies) {
    // F0 00 20 32 <device> <model> 20 <index hi> <index lo> <text> F7
    const bool behringer = message.size() >= 5 && message[1] == kBehringerId[0] &&
                           message[2] == kBehringerId[1] && message[3] == kBehringerId[2];
    // F0 00 20 32 <device> <model> 01 F7: who is there. Answered for its own device
    // number or any, with its name and firmware version.
    if (behringer && message.size() == 8 && message[6] == kIdentityRequest) {
        // Unlike HandlePresetRequest, the identity request also accepts 0x7F as the model.
        if ((message[4] != deviceId - 1 && message[4] != kAnyId) ||
            (message[5] != kBcr2000Model && message[5] != kAnyId)) {
            log.push_back("ignored " + HexBytes(message) + " (for another device id or model)");
            return;
        }
        const std::string_view version = kVersionText;
        // The buffer is filled with F7, so its last byte is already the terminator. The 7 header
        // bytes, the 12 version characters and F7 make 20 bytes.
        MidiMessage reply(version.size() + 8, 0xF7);
        const uint8_t header[] = {0xF0,
                                  kBehringerId[0],
                                  kBehringerId[1],
                                  kBehringerId[2],
                                  static_cast<uint8_t>(deviceId - 1),
                                  kBcr2000Model,
                                  kIdentityReply};
        std::copy(std::begin(header), std::end(header), reply.begin());
        std::copy(version.begin(), version.end(), reply.begin() + 7);
        replies.push_back(std::move(reply));
        log.push_back(std::string("identity request: answered ") + kVersionText);
        return;
    }
    // Preset requests are tried before BCL lines. HandlePresetRequest returns false for every
    // other shape or command, and the checks below then run.
    if (behringer && HandlePresetRequest(message, replies))
        return;
    // Ten bytes is the shortest BCL message: 7 header bytes, 2 index bytes and F7, which is a line
    // with empty text.
    if (!behringer || message.size() < 10 || message[6] != kBclMessage) {
        log.push_back("ignored " + HexBytes(message) + " (not a BCL line)");
        return;
    }
    if (message[4] != deviceId - 1 && message[4] != kAnyId) {
        log.push_back("ignored " + HexBytes(message) + " (for another device id)");
        return;
    }
    if (message[5] != kBcr2000Model && message[5] != kAnyId) {
        log.push_back("ignored " + HexBytes(message) + " (for another model)");
        return;
    }
    // Two 7-bit bytes are joined high byte first: 01 02 gives 130.
    const int index = message[7] << 7 | message[8];
    // The text is everything after the two index bytes except the last byte.
    const std::string text(message.begin() + 9, message.end() - 1);
    // Interpret runs before the refusal check, so a refused line still changes state; only the
    // error sent back is replaced.
    BclError error = Interpret(index, text);
    if (index == refusedIndex)
        error = refusal;
    std::string line = "BCL " + std::to_string(index) + " \"" + text + "\"";
    // With endAnswered off, "$end" gets no reply at all, although Interpret has already closed the
    // block.
    if (const Words words = SplitWords(text);
        !endAnswered && !words.empty() && words[0] == "$end") {
        log.push_back(line + ": not answered");
        return;
    }
    // The reply echoes the two index bytes and carries the error code in one byte, 11 bytes in
    // all.
    replies.push_back({0xF0, kBehringerId[0], kBehringerId[1], kBehringerId[2],
                       static_cast<uint8_t>(deviceId - 1), kBcr2000Model, kBclReply, message[7],
                       message[8], static_cast<uint8_t>(error), 0xF7});
    if (error != BclError::None)
        line +=
            ": error " + std::to_string(static_cast<int>(error)) + " (" + BclErrorText(error) + ")";
    log.push_back(line);
}

BclError Bcr2000Sim::Interpret(int index, const std::string& text) {
    // Any control character other than tab, and any byte above 0x7E, refuses the whole line before
    // parsing, whether char is signed or not. expectedIndex does not advance, so the next line
    // with that index is still awaited.
    for (char c : text)
        if ((c < 0x20 || c > 0x7E) && c != '\t')
            return BclError::InvalidCommand;
    const Words words = SplitWords(text);
    // A "$rev" at index 0 restarts the block at any time, even in the middle of one. The expected
    // index goes back to 1, the context is cleared and active becomes 0, so the preset counts as
    // received and not stored. The edit buffer itself is not cleared.
    if (!words.empty() && words[0] == "$rev") {
        if (index != 0)
            return BclError::Sequence;
        if (const BclError error = Arguments(words, 1); error != BclError::None)
            return error;
        // "F1" is answered as the wrong device, and any word other than "R1" as the wrong
        // revision.
        if (words[1] == "F1")
            return BclError::WrongDevice;
        if (words[1] != "R1")
            return BclError::WrongRevision;
        blockOpen = true;
        expectedIndex = 1;
        context = Context::None;
        active = 0;
        return BclError::None;
    }
    if (!blockOpen)
        return BclError::MissingRevision;
    // A line out of sequence (one lost on the way, or repeated) is refused, and the count
    // stays the controller's own: it waits still for the index it expected, so after a
    // lost line every later line of the sender's is refused too.
    if (index != expectedIndex)
        return BclError::Sequence;
    // The index is counted before execution, so a line that fails in Execute still uses up its
    // index. An empty or comment-only line also takes an index and does nothing.
    ++expectedIndex;
    if (words.empty())
        return BclError::None;
    return Execute(words);
}

BclError Bcr2000Sim::Execute(const Words& words) {
    const std::string& token = words[0];
    // Each word from SplitWords has at least one character, and Interpret has already returned on
    // an empty line, so words[0] and token[0] exist.
    if (token[0] == '$')
        return Command(words);
    if (token[0] != '.')
        return BclError::DataWithoutToken;
    // Preset options are accepted only while the context is the one "$preset" set. A later
    // "$encoder", "$button", "$store" or "$recall" ends that context.
    if (IsPresetOption(token))
        return context == Context::Preset ? PresetOption(words) : BclError::WrongContext;
    if (!IsControlOption(token))
        return BclError::UnknownToken;
    // contextItem is the zero-based number Command took from the last "$encoder" or "$button".
    if (context == Context::Encoder)
        return EncoderOption(edit.encoders[static_cast<size_t>(contextItem)], words);
    if (context == Context::Button)
        return ButtonOption(edit.buttons[static_cast<size_t>(contextItem)], words);
    return BclError::WrongContext;
}

BclError Bcr2000Sim::Command(const Words& words) {
    const std::string& token = words[0];
    // "$end" closes the block and sets loaded. active stays 0 from "$rev" unless a "$store" or
    // "$recall" in the block set it.
    if (token == "$preset" || token == "$end") {
        if (const BclError error = Arguments(words, 0); error != BclError::None)
            return error;
        context = token == "$preset" ? Context::Preset : Context::None;
        if (token == "$end") {
            blockOpen = false;
            loaded = true; // the preset received is set up
        }
        return BclError::None;
    }
    const bool encoder = token == "$encoder";
    const bool button = token == "$button";
    const bool store = token == "$store";
    const bool recall = token == "$recall";
    if (!encoder && !button && !store && !recall)
        return BclError::UnknownToken;
    if (const BclError error = Arguments(words, 1); error != BclError::None)
        return error;
    int number = 0;
    // A control number out of range is reported as BadItemIndex, while a memory number out of
    // range for "$store" or "$recall" keeps ValueOutOfRange.
    const int high = encoder ? kEncoderCount : button ? kButtonCount : kPresetCount;
    if (BclError error = Number(words, 1, 1, high, number); error != BclError::None)
        return error == BclError::ValueOutOfRange && (encoder || button) ? BclError::BadItemIndex
                                                                         : error;
    if (store) {
        // The whole edit buffer is copied, current values included. The memory becomes active and
        // last loaded, so PowerOn with powerOnLast brings it back.
        stored[static_cast<size_t>(number - 1)] = edit;
        active = lastLoaded = number;
        context = Context::None;
    } else if (recall) {
        Load(number);
        context = Context::None;
    } else if (encoder) {
        // Opening a control resets it to defaults. Options the block does not send fall back to
        // those defaults, and the control stays unprogrammed until a valid .easypar.
        edit.encoders[static_cast<size_t>(number - 1)] = BcrEncoder{};
        context = Context::Encoder;
    } else {
        edit.buttons[static_cast<size_t>(number - 1)] = BcrButton{};
        context = Context::Button;
    }
    // Set for "$store" and "$recall" too, where the None context never reads it.
    contextItem = number - 1;
    return BclError::None;
}

BclError Bcr2000Sim::PresetOption(const Words& words) {
    const std::string& token = words[0];
    // Clears every encoder and button of the edit buffer, but the name and flags keep their
    // values.
    if (token == ".init") {
        if (const BclError error = Arguments(words, 0); error != BclError::None)
            return error;
        edit.encoders.fill(BcrEncoder{});
        edit.buttons.fill(BcrButton{});
        return BclError::None;
    }
    if (token == ".name") {
        if (const BclError error = Arguments(words, 1); error != BclError::None)
            return error;
        const std::string& quoted = words[1];
        if (quoted.size() < 2 || quoted.front() != '\'' || quoted.back() != '\'')
            return BclError::InvalidArgument;
        // A name of 24 characters fits. A quote, 25 characters and a quote give TooMuchData, and
        // the edit name stays unchanged.
        if (quoted.size() - 2 > kMaxNameLength)
            return BclError::TooMuchData;
        edit.name = quoted.substr(1, quoted.size() - 2);
        return BclError::None;
    }
    if (token == ".egroups") {
        if (const BclError error = Arguments(words, 1); error != BclError::None)
            return error;
        // The value is parsed straight into edit.egroups, so a bad value leaves the old one in
        // place.
        return Number(words, 1, 1, 4, edit.egroups);
    }
    // Execute passes only preset-option tokens, and the three branches above handle theirs. What
    // reaches this line is therefore .snapshot, .request, .fkeys or .lock, with lock as the
    // fallback.
    bool& flag = token == ".snapshot"  ? edit.snapshot
                 : token == ".request" ? edit.request
                 : token == ".fkeys"   ? edit.fkeys
                                       : edit.lock;
    return OnOff(words, flag);
}

BclError Bcr2000Sim::EncoderOption(BcrEncoder& encoder, const Words& words) {
    const std::string& token = words[0];
    // The line is parsed into a copy, so a failure part way through leaves the encoder unchanged.
    // absolute/14 takes controllers 0-31, since the low byte goes to controller + 32, and range
    // values up to 16383. Every other mode takes 0-127, and a minimum above the maximum is not
    // refused here.
    if (token == ".easypar") {
        if (const BclError error = Arguments(words, 6); error != BclError::None)
            return error;
        if (words[1] != "CC")
            return BclError::InvalidArgument;
        const std::optional<EncoderMode> mode = EncoderModeFrom(words[6]);
        if (!mode)
            return BclError::InvalidArgument;
        const bool wide = *mode == EncoderMode::Absolute14;
        BcrEncoder e = encoder;
        BclError error = Number(words, 2, 1, 16, e.channel);
        if (error == BclError::None)
            error = Number(words, 3, 0, wide ? 31 : 127, e.controller);
        if (error == BclError::None)
            error = Number(words, 4, 0, wide ? kMax14 : 127, e.minimum);
        if (error == BclError::None)
            error = Number(words, 5, 0, wide ? kMax14 : 127, e.maximum);
        if (error != BclError::None)
            return error;
        e.mode = *mode;
        e.programmed = true;
        // The value restarts at the default clamped by Low and High, and any partial travel is
        // dropped.
        e.value = std::clamp(e.defaultValue, e.Low(), e.High());
        e.travel = 0;
        encoder = e;
        return BclError::None;
    }
    if (token == ".showvalue")
        return OnOff(words, encoder.showValue);
    if (token == ".mode") {
        if (const BclError error = Arguments(words, 1); error != BclError::None)
            return error;
        if (!IsRingMode(words[1]))
            return BclError::InvalidArgument;
        encoder.ring = words[1];
        return BclError::None;
    }
    if (token == ".resolution") {
        if (words.size() < 2)
            return BclError::ArgumentMissing;
        // One to four resolutions are accepted, filling the speeds from 1 upward; the rest keep
        // their earlier values. ".resolution 96 192" changes only speeds 1 and 2. The values are
        // parsed into a copy, so one bad value leaves all four unchanged.
        if (words.size() > 5)
            return BclError::WrongArgumentCount;
        std::array<int, 4> resolution = encoder.resolution;
        for (size_t k = 1; k < words.size(); ++k)
            if (const BclError error = Number(words, k, 1, kMax14, resolution[k - 1]);
                error != BclError::None)
                return error;
        encoder.resolution = resolution;
        return BclError::None;
    }
    // .default
    if (const BclError error = Arguments(words, 1); error != BclError::None)
        return error;
    int value = 0;
    // Before .easypar, any default from 0 to 16383 is accepted; after it, the default must lie
    // within Low to High. The default also becomes the current value.
    const int low = encoder.programmed ? encoder.Low() : 0;
    const int high = encoder.programmed ? encoder.High() : kMax14;
    if (const BclError error = Number(words, 1, low, high, value); error != BclError::None)
        return error;
    encoder.defaultValue = value;
    encoder.value = value;
    return BclError::None;
}

BclError Bcr2000Sim::ButtonOption(BcrButton& button, const Words& words) {
    const std::string& token = words[0];
    if (token == ".easypar") {
        // At least seven words are checked first because words[6] is read for the mode. The exact
        // count follows: seven arguments for increment, whose seventh is the step, and six for the
        // other modes.
        if (words.size() < 7)
            return BclError::ArgumentMissing;
        if (words[1] != "CC")
            return BclError::InvalidArgument;
        BcrButton b = button;
        const std::string& modeWord = words[6];
        if (modeWord == "toggleon")
            b.mode = ButtonMode::ToggleOn;
        else if (modeWord == "toggleoff")
            b.mode = ButtonMode::ToggleOff;
        else if (modeWord == "increment")
            b.mode = ButtonMode::Increment;
        else
            return BclError::InvalidArgument;
        const size_t count = b.mode == ButtonMode::Increment ? 7 : 6;
        if (const BclError error = Arguments(words, count); error != BclError::None)
            return error;
        BclError error = Number(words, 2, 1, 16, b.channel);
        if (error == BclError::None)
            error = Number(words, 3, 0, 127, b.controller);
        if (error == BclError::None)
            error = Number(words, 4, 0, 127, b.value1);
        // For toggleoff, "off" as value2 means no release message, but only while offValue2Taken
        // is set. Otherwise "off" goes through Number and fails with NotANumber. Every other mode
        // always gets a value2.
        if (error == BclError::None && b.mode == ButtonMode::ToggleOff && words[5] == "off" &&
            offValue2Taken) {
            b.value2.reset();
        } else if (error == BclError::None) {
            int value2 = 0;
            error = Number(words, 5, 0, 127, value2);
            b.value2 = value2;
        }
        if (error == BclError::None && b.mode == ButtonMode::Increment)
            error = Number(words, 7, 1, 127, b.step);
        if (error != BclError::None)
            return error;
        b.programmed = true;
        // The value starts at the default, and the LED follows it through LitFor.
        b.value = b.defaultValue;
        b.lit = b.LitFor(b.value);
        button = b;
        return BclError::None;
    }
    if (token == ".showvalue")
        return OnOff(words, button.showValue);
    if (token == ".default") {
        if (const BclError error = Arguments(words, 1); error != BclError::None)
            return error;
        if (const BclError error = Number(words, 1, 0, 127, button.defaultValue);
            error != BclError::None)
            return error;
        button.value = button.defaultValue;
        // Before .easypar the LED stays dark, whatever the default.
        button.lit = button.programmed && button.LitFor(button.value);
        return BclError::None;
    }
    return BclError::WrongContext; // a button has no ring to set a .mode or .resolution for
}

void Bcr2000Sim::HandleControlChange(int channel, int controller, int value, Clock::time_point at) {
    // matched only decides whether the "no control" line is logged at the end.
    bool matched = false;
    for (int n = 1; n <= kEncoderCount; ++n) {
        BcrEncoder& e = edit.encoders[static_cast<size_t>(n - 1)];
        if (!e.programmed || e.channel != channel)
            continue;
        // Relative encoders never take incoming values. For absolute/14, the controller carries
        // the high 7 bits and controller + 32 the low 7 bits.
        const bool ours = (e.mode == EncoderMode::Absolute && e.controller == controller) ||
                          (e.mode == EncoderMode::Absolute14 &&
                           (e.controller == controller || e.controller + 32 == controller));
        const std::optional<Clock::time_point>& turned = turnedAt[static_cast<size_t>(n - 1)];
        // For deadTime after this encoder last sent, an incoming value for it is dropped, so an
        // echo of what the turn just sent does not move it back.
        if (ours && turned && at - *turned < deadTime) {
            matched = true;
            const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(at - *turned);
            log.push_back("encoder " + std::to_string(n) + " ignored CC " +
                          std::to_string(controller) + " = " + std::to_string(value) +
                          " (dead time: turned " + std::to_string(since.count()) + " ms before)");
            continue;
        }
        if (e.mode == EncoderMode::Absolute && e.controller == controller)
            e.value = std::clamp(value, e.Low(), e.High());
        else if (e.mode == EncoderMode::Absolute14 && e.controller == controller)
            e.value = std::clamp(value << 7 | (e.value & 0x7F), e.Low(), e.High());
        else if (e.mode == EncoderMode::Absolute14 && e.controller + 32 == controller)
            e.value = std::clamp((e.value & ~0x7F) | value, e.Low(), e.High());
        else
            continue;
        matched = true;
        log.push_back("encoder " + std::to_string(n) + " \u2190 " + std::to_string(e.value));
    }
    // Buttons match on channel and controller whatever their mode. When several controls match one
    // CC, each of them takes the value.
    for (int n = 1; n <= kButtonCount; ++n) {
        BcrButton& b = edit.buttons[static_cast<size_t>(n - 1)];
        if (!b.programmed || b.channel != channel || b.controller != controller)
            continue;
        matched = true;
        b.value = value;
        b.lit = b.LitFor(value);
        log.push_back("button " + std::to_string(n) + " \u2190 " + std::to_string(value) +
                      (b.lit ? " (lit)" : " (dark)"));
    }
    if (!matched)
        log.push_back("CC " + std::to_string(controller) + " = " + std::to_string(value) +
                      " on channel " + std::to_string(channel) + ": no control");
}

MidiMessages Bcr2000Sim::Turn(int encoder, int detents, int speed, Clock::time_point at) {
    // travel keeps each encoder's remainder from turn to turn. speed selects resolution[speed -
    // 1], and at() throws for a speed outside 1-4.
    BcrEncoder& e = edit.encoders.at(static_cast<size_t>(encoder - 1));
    if (!e.programmed)
        return {};
    // positions × resolution / 96 steps: a low resolution needs several positions a step.
    e.travel += detents * e.resolution.at(static_cast<size_t>(speed - 1));
    // With resolution 40, one detent makes travel 40 and 0 steps, and a second makes 80. A third
    // makes 120: 1 step, with 24 kept. Division truncates toward zero, so -40 also gives 0 steps
    // and keeps -40.
    const int steps = e.travel / kPositionsPerTurn;
    e.travel -= steps * kPositionsPerTurn;
    if (steps == 0)
        return {};
    // The dead time follows what the turn sends: a turn that sends nothing (part of a
    // step, or past the end of the range) tells the editor nothing it could wait for.
    switch (e.mode) {
    case EncoderMode::Absolute:
    case EncoderMode::Absolute14: {
        // Steps beyond the range are clamped, and a turn that cannot move the value sends nothing.
        // absolute/14 sends the high byte, then the low byte on controller + 32.
        const int value = std::clamp(e.value + steps, e.Low(), e.High());
        if (value == e.value)
            return {};
        e.value = value;
        turnedAt[static_cast<size_t>(encoder - 1)] = at;
        if (e.mode == EncoderMode::Absolute)
            return {ControlChange(e.channel, e.controller, value)};
        return {ControlChange(e.channel, e.controller, value >> 7),
                ControlChange(e.channel, e.controller + 32, value & 0x7F)};
    }
    default:
        turnedAt[static_cast<size_t>(encoder - 1)] = at;
        // Relative modes always send, as one CC with the step count limited to ±63 by
        // RelativeCode.
        return {ControlChange(e.channel, e.controller, RelativeCode(e.mode, steps))};
    }
}

MidiMessages Bcr2000Sim::Press(int button) {
    // PRESET < and > switch presets unless the preset locks them.
    if ((button == 63 || button == 64) && !edit.lock) {
        StepPreset(button == 63 ? -1 : 1);
        return {};
    }
    // With .lock on, buttons 63 and 64 reach this line and are handled like any other button. at()
    // throws for a number beyond the buttons.
    BcrButton& b = edit.buttons.at(static_cast<size_t>(button - 1));
    // With .fkeys on, STORE, LEARN, EDIT and EXIT work the panel, not MIDI.
    const bool functionKey = button >= 53 && button <= 56 && edit.fkeys;
    if (!b.programmed || functionKey)
        return {};
    int value = b.value1;
    switch (b.mode) {
    case ButtonMode::ToggleOn:
        // Presses alternate: a dark button sends value1 and lights, and a lit one sends value2 and
        // goes dark.
        value = b.lit ? *b.value2 : b.value1;
        b.lit = !b.lit;
        break;
    case ButtonMode::ToggleOff:
        // The press sends value1 and lights the LED. Release then sends value2, if there is one,
        // and turns it dark.
        b.lit = true;
        break;
    case ButtonMode::Increment:
        // Past value1 back to value2; stuck at value2 when value1 is the lower.
        value = b.value + b.step;
        if (b.value1 < *b.value2 || value > b.value1)
            value = *b.value2;
        b.lit = b.LitFor(value);
        break;
    }
    b.value = value;
    return {ControlChange(b.channel, b.controller, value)};
}

MidiMessages Bcr2000Sim::Release(int button) {
    // While buttons 63 and 64 switch presets, their release sends nothing.
    if ((button == 63 || button == 64) && !edit.lock)
        return {};
    BcrButton& b = edit.buttons.at(static_cast<size_t>(button - 1));
    const bool functionKey = button >= 53 && button <= 56 && edit.fkeys;
    if (!b.programmed || functionKey || b.mode != ButtonMode::ToggleOff)
        return {};
    b.lit = false;
    // A toggleoff button without value2 only turns its LED off on release.
    if (!b.value2)
        return {};
    b.value = *b.value2;
    return {ControlChange(b.channel, b.controller, b.value)};
}

std::vector<std::string> Bcr2000Sim::DescribeControls() const {
    std::vector<std::string> lines;
    // active is 0 after a "$rev", which shows as "received, not stored".
    lines.push_back(
        "preset \"" + edit.name + "\" " +
        (active > 0 ? "from memory " + std::to_string(active) : "received, not stored") +
        ", fkeys " + OnOffText(edit.fkeys) + ", lock " + OnOffText(edit.lock));
    for (int n = 1; n <= kEncoderCount; ++n) {
        const BcrEncoder& e = Encoder(n);
        if (!e.programmed)
            continue;
        lines.push_back("encoder " + std::to_string(n) + ": CC " + std::to_string(e.controller) +
                        " channel " + std::to_string(e.channel) + ", " + std::to_string(e.minimum) +
                        "-" + std::to_string(e.maximum) + " " + EncoderModeName(e.mode) +
                        ", resolution " + std::to_string(e.resolution[0]) + " " +
                        std::to_string(e.resolution[1]) + " " + std::to_string(e.resolution[2]) +
                        " " + std::to_string(e.resolution[3]) + ", ring " + e.ring + ", value " +
                        std::to_string(e.value));
    }
    for (int n = 1; n <= kButtonCount; ++n) {
        const BcrButton& b = Button(n);
        if (!b.programmed)
            continue;
        std::string line =
            "button " + std::to_string(n) + ": CC " + std::to_string(b.controller) + " channel " +
            std::to_string(b.channel) + ", " + std::to_string(b.value1) + " " +
            (b.value2 ? std::to_string(*b.value2) : "off") + " " + ButtonModeName(b.mode);
        if (b.mode == ButtonMode::Increment)
            line += " " + std::to_string(b.step);
        line += ", value " + std::to_string(b.value) + ", LED " + (b.lit ? "on" : "off");
        lines.push_back(line);
    }
    return lines;
}
