#pragma once
// What quorvin-sim's instruments hold, read back through its "show" command, and the
// patch a row-by-row series of control changes stands for.
#include "sim/dw6000_patch.h"
#include "support/sim_process.h"

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using ControlChanges = std::vector<std::pair<int, int>>; // controller, value

// The patch the controller was shown, one control change per row in row order: every
// row's value back in its bits.
Dw6000Patch PatchShown(const ControlChanges& controls);

// The synthesizer's edit buffer as "show dw" prints it, field by field, back in bytes.
std::optional<Dw6000Patch> SynthEditBuffer(SimProcess& sim);

// The edit buffer's 26 bytes as "show dw" prints them in hex: the bits no field owns
// too, which SynthEditBuffer cannot see.
std::optional<Dw6000Patch> SynthEditBufferBytes(SimProcess& sim);

// The edit buffer's fields, as SynthEditBuffer reads them, from its bytes: read so, it
// may be asked while the synthesizer logs what it receives.
std::optional<Dw6000Patch> SynthEditBufferFields(SimProcess& sim);

// The program the synthesizer plays, by its panel name "11"-"88", as "show dw" prints it.
std::optional<std::string> SynthPlaying(SimProcess& sim);

// A program 0-63 of the synthesizer's memory, as its "memory" command prints its bytes.
std::optional<Dw6000Patch> SynthProgram(SimProcess& sim, int program);

// Controller number to value of every programmed control of the shipped set-up file,
// as "show bcr" prints them (the Randomise button, $button 48, comes last).
std::optional<std::map<int, int>> ControllerValues(SimProcess& sim);
// Whether the controller's rings and buttons show the patch, by ControllerValues.
bool ControllerShows(SimProcess& sim, const Dw6000Patch& patch);

// Lines from the simulator, one at a time, until done holds for one of them or none
// comes for `quiet`, and never for longer than kLinesUntilMost: an editor that keeps
// asking (following the synthesizer's panel) keeps the simulator talking.
inline constexpr std::chrono::seconds kLinesUntilMost{30};
std::vector<std::string> LinesUntil(SimProcess& sim,
                                    const std::function<bool(const std::string&)>& done,
                                    std::chrono::milliseconds quiet = std::chrono::seconds(3));

// Every line the simulator printed before now, read up to its answer to a command asked
// now: it prints in order, so all of them come first. What a test waits for once it knows
// the thing has happened, where waiting for a quiet while would only guess.
std::vector<std::string> LinesSoFar(SimProcess& sim);

// A control change the controller received ("BCR2000: encoder 33 ← 40", or one that
// matched no control).
bool ReachedController(const std::string& line);

// Waits for the 35 control changes the editor sends once the patch came at start-up.
void AwaitStartUp(SimProcess& sim);
