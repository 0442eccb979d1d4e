/*
 * Stands between the ports and the two simulated instruments. Receive hands the DW-6000 its bytes
 * at once or puts them on a timed cable queue, and hands the BCR2000 its bytes after the power,
 * lost-line, S-3 and busy checks. Each instrument's log is printed and its replies are sent
 * through the sink, held, or queued with a due time. Three deques keep what is due later: the
 * caller waits until NextAnswerDue, then calls SendDueAnswers, which also switches the controller
 * back on. Command parses one typed line and acts on either instrument.
 */
#include "sim/quorvin_sim.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace {

// F0 00 20 32 <device> <model> 21 ...: the controller's answer to a BCL line.
bool IsBclAnswer(const MidiMessage& m) {
    // Bytes 4 and 5, device and model, are not compared, so an answer from any device id counts.
    return m.size() > 7 && m[0] == 0xF0 && m[1] == 0x00 && m[2] == 0x20 && m[3] == 0x32 &&
           m[6] == 0x21;
}

// "encoder 33 ← 40", "button 48 ← 127 (lit)": a control change the controller took and
// shows, which a patch brings some 35 of.
bool IsControlShown(const std::string& line) {
    // The arrow with a space on each side; lines without it print even when not verbose.
    return line.find(" \u2190 ") != std::string::npos;
}

// " 01 29 11 …": each byte as two hex digits after a space.
std::string HexPatch(const Dw6000Patch& patch) {
    std::string bytes;
    for (const uint8_t byte : patch) {
        // A space, two hex digits and the terminator: 0x0A gives " 0A".
        char hex[4];
        std::snprintf(hex, sizeof hex, " %02X", byte);
        bytes += hex;
    }
    return bytes;
}

int ProgramNamed(const std::string& name) {
    const int program = Dw6000ProgramFromName(name);
    // A negative result is a name Dw6000ProgramFromName refused; Command lets the exception reach
    // the user.
    if (program < 0)
        throw std::invalid_argument("programs are 11 to 88 (bank 1-8, number 1-8)");
    return program;
}

} // namespace

// The options count lines from 1: a lost answer line of 0 becomes index -1, which no answer's
// index, built from two 7-bit bytes, can match.
QuorvinSim::QuorvinSim(const SimOptions& options, SimSink& sink_)
    : sink(sink_), synth(options.synth), cable(options.cableRate),
      controller(options.deviceId, options.bcrMemories), answerDelay(options.bcrAnswerDelayMs),
      lostAnswerIndex(options.bcrLostAnswerLine - 1), loseAlways(options.bcrLoseAlways),
      lostLine(options.bcrDroppedLine), verbose(options.verbose), s3Thru(options.bcrS3Thru),
      busyTime(options.bcrBusyTimeMs) {
    // The refusal and the dead time are set before the set-up file is played, so its lines meet
    // them too.
    if (options.bcrRefuseOff)
        controller.RefuseOffAsValue2();
    controller.SetDeadTime(std::chrono::milliseconds(options.bcrDeadTimeMs));
    if (!options.bcrSetup.empty())
        ProgramController(options.bcrSetup);
    // Set up before anyone can send it anything.
    controller.TakeLoaded();
    // Only for what comes over MIDI: the file of --bcr-setup is taken whole.
    if (options.bcrRefusedLine > 0)
        controller.RefuseLine(options.bcrRefusedLine - 1,
                              static_cast<BclError>(options.bcrRefusal));
    // Set after ProgramController, so it cannot change the answers the set-up file was given.
    if (options.bcrSilentEnd)
        controller.LeaveEndUnanswered();
}

// Plays a set-up file into the controller as if it had come over MIDI. Every line must be
// taken without error: a half-programmed controller would mislead the user.
void QuorvinSim::ProgramController(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in),
                                    std::istreambuf_iterator<char>()};
    // A file that could not be opened leaves the stream failed and not at its end, and throws
    // here.
    if (!in.good() && !in.eof())
        throw std::runtime_error("cannot read the set-up file " + path);
    // The whole file goes in at once; its count of replies is what is reported below as its count
    // of lines.
    const MidiMessages replies = controller.Receive(file.data(), file.size());
    // Every log line must be a BCL line without an error; anything else the controller logged
    // stops the program with that line.
    for (const std::string& line : controller.TakeLog())
        if (line.rfind("BCL ", 0) != 0 || line.find("\": error ") != std::string::npos)
            throw std::runtime_error(path + ": " + line);
    if (replies.empty())
        throw std::runtime_error(path + " holds no BCL line");
    sink.Print("BCR2000: programmed from " + path + " (" + std::to_string(replies.size()) +
               " lines)");
}

void QuorvinSim::Receive(SimInstrument to, const uint8_t* data, size_t size,
                         Clock::time_point now) {
    // With the cable, the DW-6000 gets the message only in SendDueAnswers, once Cross says it has
    // crossed; without it, at once.
    if (to == SimInstrument::Synth) {
        const MidiMessage message(data, data + size);
        if (cable)
            toSynth.emplace_back(Cross(message, now, toSynthFree), message);
        else
            SynthReceive(message, now);
        return;
    }
    // First, so bytes sent while it is off are neither lost, passed on, nor counted by LosesLine.
    if (powerOnAt)
        return; // switched off: its ports are gone
    // Before S-3 thru, so a lost line is not passed on either.
    if (LosesLine(data, size))
        return;
    // In S-3 what comes in at MIDI IN is passed straight to MIDI OUT A, and still taken.
    if (s3Thru)
        for (std::span<const uint8_t> message : SplitMidiMessages(data, size))
            sink.Send(to, MidiMessage(message.begin(), message.end()));
    // After thru: while busy, the controller still passes on what it receives but takes none of
    // it.
    if (now < busyUntil) {
        sink.Print("BCR2000: busy, ignored " + HexBytes({data, size}));
        return;
    }
    const MidiMessages replies = controller.Receive(data, size, now);
    // The log comes first, then NoteLoaded: a preset loaded by these bytes makes Receive ignore
    // what arrives before now plus the busy time.
    PrintControllerLog();
    NoteLoaded(now);
    for (const MidiMessage& reply : replies) {
        if (LosesAnswer(reply))
            continue;
        // Only BCL answers are delayed, all by the same time, so with a steady clock lateAnswers
        // stays in time order and only its front needs checking.
        if (answerDelay.count() > 0 && IsBclAnswer(reply))
            lateAnswers.emplace_back(now + answerDelay, reply);
        else
            sink.Send(to, reply);
    }
}

QuorvinSim::Clock::time_point QuorvinSim::Cross(const MidiMessage& message, Clock::time_point at,
                                                Clock::time_point& free) {
    // The message starts when both it and the cable are ready: 3 bytes sent at t onto a cable free
    // at t+1 ms arrive at t+1.96 ms, and the cable is free again then.
    free = std::max(at, free) + kCableByteTime * static_cast<int>(message.size());
    return free;
}

// The message has reached the DW-6000 at `at`.
void QuorvinSim::SynthReceive(const MidiMessage& message, Clock::time_point at) {
    const MidiMessages replies = synth.Receive(message.data(), message.size(), at);
    for (const std::string& line : synth.TakeLog())
        sink.Print("DW-6000: " + line);
    for (const MidiMessage& reply : replies) {
        // Held answers keep their order and go out only at "hold off", timed from then; the others
        // are timed from at, so an answer never leaves before its request has arrived.
        if (holding)
            held.push_back(reply);
        else
            SynthSend(reply, at);
    }
}

// The DW-6000 sends the message at `at`.
void QuorvinSim::SynthSend(const MidiMessage& message, Clock::time_point at) {
    if (cable)
        fromSynth.emplace_back(Cross(message, at, fromSynthFree), message);
    else
        sink.Send(SimInstrument::Synth, message);
}

// The controller took the line and answered it; the answer goes nowhere.
bool QuorvinSim::LosesAnswer(const MidiMessage& reply) {
    // The index is two 7-bit bytes, so 01 05 gives 133. After one loss, later answers to that
    // index go through unless loseAlways is set.
    if (!IsBclAnswer(reply) || (reply[7] << 7 | reply[8]) != lostAnswerIndex ||
        (answerLost && !loseAlways))
        return false;
    answerLost = true;
    sink.Print("BCR2000: the answer to BCL " + std::to_string(lostAnswerIndex) +
               " is lost on the way");
    return true;
}

// The line never reaches the controller. Each port delivers one message at a time.
bool QuorvinSim::LosesLine(const uint8_t* data, size_t size) {
    // F0 00 20 32 <device> <model> 20 <index high> <index low> <text> F7
    const bool line = size >= 10 && data[0] == 0xF0 && data[1] == 0x00 && data[2] == 0x20 &&
                      data[3] == 0x32 && data[6] == 0x20 && data[size - 1] == 0xF7;
    // Only BCL lines are counted, the first as 1, so a lostLine of 0 never matches.
    if (!line || ++linesReceived != lostLine)
        return false;
    sink.Print("BCR2000: the line with BCL index " + std::to_string(data[7] << 7 | data[8]) +
               " is lost on the way and never received");
    return true;
}

void QuorvinSim::NoteLoaded(Clock::time_point now) {
    // TakeLoaded is called before the busy time is checked, so it is taken on every call; with 200
    // ms, a load at t makes Receive ignore bytes until t+200 ms.
    if (!controller.TakeLoaded() || busyTime.count() == 0)
        return;
    busyUntil = now + busyTime;
    sink.Print("BCR2000: busy setting up the preset for " + std::to_string(busyTime.count()) +
               " ms");
}

void QuorvinSim::PrintControllerLog() {
    for (const std::string& line : controller.TakeLog())
        if (verbose || !IsControlShown(line))
            sink.Print("BCR2000: " + line);
}

std::optional<QuorvinSim::Clock::time_point> QuorvinSim::NextAnswerDue() const {
    // The switch-on time counts as due, so the main loop wakes to power the controller up; each
    // queue's front is its earliest entry.
    std::optional<Clock::time_point> due = powerOnAt;
    for (const OnCable* way : {&lateAnswers, &toSynth, &fromSynth})
        if (!way->empty() && (!due || way->front().first < *due))
            due = way->front().first;
    return due;
}

void QuorvinSim::SendDueAnswers(Clock::time_point now) {
    if (powerOnAt && *powerOnAt <= now) {
        // Reset before PowerOn, so Receive takes bytes again; NoteLoaded then starts the busy time
        // for a preset loaded at power-on, and the sink reopens the ports last.
        powerOnAt.reset();
        controller.PowerOn();
        PrintControllerLog();
        NoteLoaded(now);
        sink.ControllerPower(true);
    }
    while (!lateAnswers.empty() && lateAnswers.front().first <= now) {
        sink.Send(SimInstrument::Controller, lateAnswers.front().second);
        lateAnswers.pop_front();
    }
    // In the order they arrive, so that an answer made by a message due now goes out
    // once its own time has come too.
    for (;;) {
        const bool in = !toSynth.empty() && toSynth.front().first <= now;
        const bool out = !fromSynth.empty() && fromSynth.front().first <= now;
        // On equal times the DW-6000's outgoing message goes first.
        if (in && (!out || toSynth.front().first < fromSynth.front().first)) {
            const auto [at, message] = std::move(toSynth.front());
            toSynth.pop_front();
            // Its answer goes on fromSynth later than at, and the loop sends it if that time is
            // due too.
            SynthReceive(message, at);
        } else if (out) {
            sink.Send(SimInstrument::Synth, fromSynth.front().second);
            fromSynth.pop_front();
        } else {
            return;
        }
    }
}

bool QuorvinSim::Command(const std::string& line) {
    std::istringstream words(line);
    std::string command;
    // An empty or blank line, or one whose first word starts with #, does nothing.
    if (!(words >> command) || command[0] == '#')
        return true;
    std::vector<std::string> args;
    for (std::string word; words >> word;)
        args.push_back(word);
    const auto count = [&](size_t n) {
        if (args.size() != n)
            throw std::invalid_argument(command + " takes " + std::to_string(n) + " argument" +
                                        (n == 1 ? "" : "s") + " (see help)");
    };
    const auto onOff = [&] {
        count(1);
        if (args[0] != "on" && args[0] != "off")
            throw std::invalid_argument(command + " takes on or off");
        return args[0] == "on";
    };
    if (command == "quit" || command == "exit") {
        return false;
    } else if (command == "help") {
        std::istringstream help(SimCommandsHelp());
        for (std::string text; std::getline(help, text);)
            sink.Print(text);
    } else if ((command == "turn" || command == "press" || command == "release" ||
                command == "click") &&
               powerOnAt) {
        // Checked ahead of the branches below, so every control a user works is refused while the
        // controller is off.
        throw std::invalid_argument("the BCR2000 is switched off");
    } else if (command == "turn") {
        if (args.size() != 2 && args.size() != 3)
            throw std::invalid_argument("turn takes 2 or 3 arguments (see help)");
        const int encoder = ParseSimNumber("encoder", args[0], 1, Bcr2000Sim::kEncoderCount);
        // Detents run from -9600 to 9600, zero included; speed is 1 unless it is given.
        const int detents = ParseSimNumber("detents", args[1], -9600, 9600);
        const int speed =
            args.size() == 3 ? ParseSimNumber("speed", args[2], 1, Bcr2000Sim::kSpeedCount) : 1;
        SendControls("encoder " + args[0], controller.Turn(encoder, detents, speed));
    } else if (command == "press" || command == "release" || command == "click") {
        count(1);
        const int button = ParseSimNumber("button", args[0], 1, Bcr2000Sim::kButtonCount);
        // click presses and then releases; press and release each do only their half.
        if (command != "release")
            SendControls("button " + args[0] + " pressed", controller.Press(button));
        if (command != "press")
            SendControls("button " + args[0] + " released", controller.Release(button));
        PrintControllerLog();
        // Pressing or releasing may have left a preset loaded, and its busy time starts now.
        NoteLoaded(Clock::now());
    } else if (command == "power") {
        count(0);
        if (powerOnAt)
            throw std::invalid_argument("the BCR2000 is being switched off and on already");
        // The late answers are lost with the power; messages on the DW-6000's cable are kept.
        powerOnAt = Clock::now() + kPowerOffTime;
        lateAnswers.clear();
        sink.ControllerPower(false);
        sink.Print("BCR2000: switched off");
    } else if (command == "presets") {
        count(0);
        ShowPresets();
    } else if (command == "program") {
        count(1);
        const int program = ProgramNamed(args[0]);
        // Sent as if from the panel, so over the cable they are timed from now.
        for (const MidiMessage& message : synth.SelectProgram(program))
            SynthSend(message, Clock::now());
        sink.Print("DW-6000: program " + args[0] + " chosen on the panel, program change " +
                   std::to_string(program) + " sent");
    } else if (command == "panel") {
        count(2);
        const int field = ParseSimNumber("row", args[0], 0, int(Dw6000Fields().size()) - 1);
        const Dw6000Field& f = Dw6000Fields()[static_cast<size_t>(field)];
        // The value is checked against the field's own maximum, and the line printed shows the
        // edit buffer's byte after the change, read through the field's text.
        synth.SetOnPanel(field, ParseSimNumber(f.name, args[1], 0, f.maxValue));
        sink.Print("DW-6000: " + std::string(f.name) + " set to " +
                   f.Text(synth.EditBuffer()[static_cast<size_t>(f.byte)]) +
                   " on the panel, nothing sent");
    } else if (command == "protect") {
        synth.SetWriteProtected(onOff());
        sink.Print(std::string("DW-6000: write protection ") + args[0]);
    } else if (command == "hold") {
        holding = onOff();
        if (holding) {
            sink.Print("DW-6000: answers held");
        } else {
            for (const MidiMessage& answer : held)
                SynthSend(answer, Clock::now());
            // The count is printed before held is cleared.
            sink.Print("DW-6000: " + std::to_string(held.size()) + " held answers sent");
            held.clear();
        }
    } else if (command == "memory") {
        count(1);
        ShowProgram(ProgramNamed(args[0]));
    } else if (command == "show") {
        if (args.size() > 1 || (args.size() == 1 && args[0] != "dw" && args[0] != "bcr"))
            throw std::invalid_argument("show takes nothing, dw or bcr");
        // Without an argument both instruments are shown, the DW-6000 first.
        if (args.empty() || args[0] == "dw")
            ShowSynth();
        if (args.empty() || args[0] == "bcr")
            for (const std::string& text : controller.DescribeControls())
                sink.Print("BCR2000: " + text);
    } else {
        throw std::invalid_argument("unknown command \"" + command + "\" (see help)");
    }
    return true;
}

void QuorvinSim::SendControls(const std::string& what, const MidiMessages& messages) {
    // An empty result still prints, so the user sees that the control did nothing.
    if (messages.empty()) {
        sink.Print("BCR2000: " + what + ": nothing sent");
        return;
    }
    for (const MidiMessage& message : messages) {
        sink.Send(SimInstrument::Controller, message);
        // Bytes 1 and 2 are the controller number and the value; the channel is the low nibble
        // plus one, so B3 shows channel 4.
        sink.Print("BCR2000: " + what + " \u2192 CC " + std::to_string(message[1]) + " = " +
                   std::to_string(message[2]) + " on channel " +
                   std::to_string((message[0] & 0x0F) + 1));
    }
}

void QuorvinSim::ShowPresets() {
    // Memories are numbered from 1, and the loaded one is marked.
    for (int memory = 1; memory <= Bcr2000Sim::kPresetCount; ++memory)
        sink.Print("BCR2000: memory " + std::to_string(memory) + " \"" +
                   controller.Stored(memory).name + "\"" +
                   (memory == controller.ActiveMemory() ? " (loaded)" : ""));
}

void QuorvinSim::ShowSynth() {
    const Dw6000Settings& s = synth.Settings();
    sink.Print("DW-6000: program " + Dw6000ProgramName(synth.CurrentProgram()) + ", " +
               DescribeMidiSettings(s) + ", write " + (s.writeProtected ? "protected" : "enabled") +
               (s.expansionBits ? ", expansion bits" : "") +
               (s.dropParamChange > 0
                    ? ", drops parameter change " + std::to_string(s.dropParamChange)
                    : "") +
               (s.dropDataRequest > 0 ? ", drops data save request " + std::to_string(s.dropDataRequest)
                                      : ""));
    // The bytes as well: bits no parameter holds show in no field.
    sink.Print("DW-6000: edit buffer:" + HexPatch(synth.EditBuffer()));
    for (const std::string& text : synth.DescribeEditBuffer())
        sink.Print("DW-6000: " + text);
}

// Its 26 bytes on one line, then each parameter as "show" gives them.
void QuorvinSim::ShowProgram(int program) {
    // The stored program, not the edit buffer.
    const Dw6000Patch& patch = synth.Program(program);
    sink.Print("DW-6000: program " + Dw6000ProgramName(program) + " in memory:" + HexPatch(patch));
    for (const Dw6000Field& field : Dw6000Fields())
        sink.Print("DW-6000:   " + std::string(field.name) + " = " +
                   field.Text(patch[static_cast<size_t>(field.byte)]));
}
