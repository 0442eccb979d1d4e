#pragma once
// quorvin-sim's command line: its options, and the help text that lists them and the
// commands.
#include "sim/bcr2000_sim.h"
#include "sim/dw6000_sim.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

// The usage, the options and the commands, as --help prints them.
extern const char* const kSimHelpText;
// The part of it from "Commands:" on, as the help command prints it.
std::string SimCommandsHelp();

enum class SimApi { Jack, Alsa };

// A program's load time unless told: within what software that drives the instrument
// waits after a program change.
inline constexpr std::chrono::milliseconds kDefaultLoadTime{20};
// The longest --load-time.
inline constexpr int kMaxLoadTimeMs = 10000;
// How long the BCR2000 ignores a value for an encoder just turned, unless told.
inline constexpr int kDefaultDeadTimeMs = 100;
// The BCR2000's busy time unless told: its length is not published, and a setting up of
// a few hundred milliseconds is what the community describes.
inline constexpr int kDefaultBcrBusyTimeMs = 300;

struct SimOptions {
    Dw6000Settings synth{.loadTime = kDefaultLoadTime};
    // The DW-6000's messages cross its MIDI cable at 31,250 baud, both ways.
    bool cableRate = false;
    int deviceId = 1;
    std::string bcrSetup; // set-up file played into the BCR2000 before the ports open
    int bcrAnswerDelayMs = 0;
    int bcrRefusedLine = 0; // counted from 1; 0 for none
    int bcrRefusal = 0;
    // A line of a set-up file (counted from 1; 0 for none) taken but its answer lost on
    // the way, the first time or every time.
    int bcrLostAnswerLine = 0;
    bool bcrLoseAlways = false;
    // The BCL line the controller never receives, lost on the way (counted from 1 over
    // the whole run; 0 for none).
    int bcrDroppedLine = 0;
    // The firmware's two readings the reference leaves open: `off` as a button's value2
    // refused, and the $end line left unanswered. Taken and answered unless told, as most
    // descriptions of the language have them.
    bool bcrRefuseOff = false;
    bool bcrSilentEnd = false;
    // Mode S-3: everything the BCR2000 receives also goes straight out of its output.
    bool bcrS3Thru = false;
    // Milliseconds after a turn during which the encoder ignores control changes for it.
    int bcrDeadTimeMs = kDefaultDeadTimeMs;
    // After it received (at "$end") or loaded a preset, the BCR2000 ignores what comes
    // for this long.
    int bcrBusyTimeMs = kDefaultBcrBusyTimeMs;
    BcrMemoryOptions bcrMemories;
    std::optional<SimApi> api; // none: JACK when a server runs, else ALSA
    std::string name = "quorvin-sim";
    // The BCR2000's ports are put up: without them, a second synthesizer beside another
    // quorvin-sim.
    bool controller = true;
    bool readInput = true;
    // Every control change the BCR2000 receives is printed, some 35 lines a patch; without
    // it those lines are left out, so that commands can be typed among the rest.
    bool verbose = false;
    bool help = false; // --help: print kSimHelpText and stop
};

// BCL indexes are 14 bits.
inline constexpr int kBclLineCount = 0x4000;
// The largest --drop-param-change and --drop-data-request: far more than any session
// sends.
inline constexpr int kMaxDroppedParamChange = 1000000;

// text as a whole number from low to high; otherwise throws std::invalid_argument, whose
// message names what and the range.
int ParseSimNumber(const std::string& what, const std::string& text, int low, int high);

// The arguments after the program's name, each option as --name value or --name=value.
// Throws std::invalid_argument with the message for the user.
SimOptions ParseSimOptions(const std::vector<std::string>& args);
