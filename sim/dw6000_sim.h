#pragma once
// A DW-6000 in software: the SysEx and program-change behaviour of the synthesizer,
// bytes in and bytes out, with no MIDI ports and no threads of its own.
#include "sim/dw6000_patch.h"
#include "sim/midi_message.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

struct Dw6000Settings {
    int channel = 1; // receive (and send) channel of its channel messages, 1-16
    // OMNI on: program changes are taken on every channel, not only on its own.
    bool omni = false;
    // How it reads the format byte of its SysEx. Off: it takes only 30, whatever its channel,
    // and its own messages carry 30. On (the other reading of its manual): it takes only 3n,
    // n its channel (0 for channel 1), and its own messages carry 3n.
    bool sysexOnChannel = false;
    bool writeProtected = false; // the rear WRITE switch on DISABLE
    // The start-up programs carry the bits a widely fitted waveform expansion keeps (byte 1
    // bits 6-5, byte 2 bit 6), a non-zero pattern in each; off, those bits are 0.
    bool expansionBits = false;
    // The parameter change of this number (counted from 1 among those addressed to it since
    // start) is dropped, as by an instrument that missed it; 0 for none.
    int dropParamChange = 0;
    // The data save request of this number (counted from 1 among those addressed to it
    // since start) goes unanswered, as by an instrument that missed it; 0 for none.
    int dropDataRequest = 0;
    // How long a program takes to load after a program change: a data save request that
    // arrives before then is answered with the sound played before the change (the edit
    // buffer as it was). Parameter changes and write requests meanwhile act on the
    // program being loaded.
    std::chrono::milliseconds loadTime{0};
    // Parameter changes leave the bits no parameter holds as the edit buffer has them, as
    // an instrument whose waveform expansion keeps its wave bank there (a write request
    // still stores the edit buffer whole).
    bool expansionKeepsBank = false;
};

class Dw6000Sim {
public:
    using Time = std::chrono::steady_clock::time_point;
    static constexpr int kProgramCount = 64;

    // The 64 programs are filled from a fixed seed, so every run starts alike, each field
    // anywhere in its panel range; program 11 (number 0) is playing, and its MG Delay is 11
    // (above 3, as factory programs have).
    explicit Dw6000Sim(Dw6000Settings settings = {});

    // Everything the synthesizer does with the bytes: the messages it answers with, in
    // order. Reads data[0, size) only. It takes what the service manual lists: the device
    // id request F0 42 40 F7, the data save request, parameter changes and write requests
    // (in the format byte its reading takes), and program changes (on its channel, or any
    // with OMNI on). A data dump is ignored (the DW-6000
    // only sends one). A parameter change stores its whole byte and a write the whole edit
    // buffer, bits no parameter holds included. now: when the bytes arrived, which
    // matters only to a program's load time.
    MidiMessages Receive(const uint8_t* data, size_t size, Time now = {});

    // Choosing a program on the panel (0-63): loads it and announces it with a program
    // change on the channel.
    MidiMessages SelectProgram(int program);

    // A parameter set with the panel's slider or switch: field is its place in
    // Dw6000Fields() (0-34), value within its panel range. The instrument sends nothing.
    void SetOnPanel(int field, int value);

    // What the synthesizer made of each message received since the last call, in words:
    // "VCF Cutoff = 40", "data save request: sent the edit buffer", "ignored <hex> (why)".
    std::vector<std::string> TakeLog();

    const Dw6000Patch& EditBuffer() const { return editBuffer; }
    const Dw6000Patch& Program(int program) const;
    int CurrentProgram() const { return currentProgram; }
    const Dw6000Settings& Settings() const { return settings; }
    void SetWriteProtected(bool on) { settings.writeProtected = on; }

    // One line per parameter of the edit buffer: "VCF Cutoff = 40".
    std::vector<std::string> DescribeEditBuffer() const;

private:
    void Handle(std::span<const uint8_t> message, Time now, MidiMessages& replies);
    void HandleSysex(std::span<const uint8_t> message, Time now, MidiMessages& replies);
    uint8_t FormatByte() const;
    MidiMessage Reply(std::initializer_list<uint8_t> body) const;
    void Ignore(std::span<const uint8_t> message, const char* why);

    Dw6000Settings settings;
    std::array<Dw6000Patch, kProgramCount> programs{};
    Dw6000Patch editBuffer{};
    int currentProgram = 0;
    // While a program loads: the sound played before, and when the load is done.
    Dw6000Patch soundBefore{};
    Time loadedAt{};
    std::vector<std::string> log;
    int paramChangesReceived = 0; // addressed to it, since start
    int dataRequestsReceived = 0; // addressed to it, since start
};

// Its MIDI settings in words: "channel 5, OMNI off, SysEx format byte 30 only".
std::string DescribeMidiSettings(const Dw6000Settings& settings);

// The panel's name of a program: 0 is "11", 7 is "18", 8 is "21", 63 is "88".
std::string Dw6000ProgramName(int program);
// The program number of a panel name "11"-"88", or -1.
int Dw6000ProgramFromName(const std::string& name);
