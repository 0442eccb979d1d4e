/*
 * Reads the simulator's state by writing its console commands and parsing the lines it prints
 * back, and turns the editor's control changes into the patch they stand for. A command goes out
 * through WriteLine, then ReadUntil reads up to a known prefix, so each reader relies on the order
 * in which the simulator prints its answer. LinesUntil reads one line at a time under an overall
 * time cap and a quiet timeout, and LinesSoFar and AwaitStartUp build on it. Each reader gives
 * none when the simulator does not answer as expected.
 */
#include "sim_readings.h"

#include "sim/dw6000_sim.h"
#include "synth/param_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>

Dw6000Patch PatchShown(const ControlChanges& controls) {
    Dw6000Patch patch{};
    // Each row's value is shifted into its dump byte and ORed in, so rows sharing a byte combine:
    // a value of 3 with shift 4 sets 0x30; controls is read in row order for kParamCount rows.
    for (int row = 0; row < kParamCount; ++row)
        patch[kParamRows[row].dumpIndex] |= uint8_t(controls[row].second << kParamRows[row].shift);
    return patch;
}

namespace {

// The 26 bytes in hex of the line that starts with prefix, once the command printed it.
std::optional<Dw6000Patch> HexLine(SimProcess& sim, const std::string& command,
                                   const std::string& prefix) {
    sim.WriteLine(command);
    const auto lines = sim.ReadUntil(prefix);
    if (!lines)
        return std::nullopt;
    // The last line ReadUntil returns is the one with the prefix; the hex bytes follow it, and
    // fewer than 26 values gives none.
    std::istringstream bytes(lines->back().substr(prefix.size()));
    Dw6000Patch patch{};
    for (uint8_t& byte : patch) {
        unsigned value = 0;
        if (!(bytes >> std::hex >> value))
            return std::nullopt;
        byte = uint8_t(value);
    }
    return patch;
}

} // namespace

std::optional<Dw6000Patch> SynthProgram(SimProcess& sim, int program) {
    const std::string number = Dw6000ProgramName(program);
    return HexLine(sim, "memory " + number, "DW-6000: program " + number + " in memory:");
}

std::optional<std::string> SynthPlaying(SimProcess& sim) {
    // The line that starts the answer: "DW-6000: program 37, channel ...", told from what
    // it logs of a program change received ("DW-6000: program change ...").
    const std::string prefix = "DW-6000: program ";
    const auto answer = [&](const std::string& line) {
        // The third character after the prefix is a comma only when a two-digit number follows, so
        // "program 37, channel" passes while "program change" does not.
        return line.rfind(prefix, 0) == 0 && line.size() > prefix.size() + 2 &&
               line[prefix.size() + 2] == ',';
    };
    sim.WriteLine("show dw");
    const std::vector<std::string> lines = LinesUntil(sim, answer);
    // Reading on to the edit buffer's line takes in the rest of the answer before the next
    // command.
    if (lines.empty() || !answer(lines.back()) || !sim.ReadUntil("DW-6000: edit buffer:"))
        return std::nullopt;
    return lines.back().substr(prefix.size(), 2);
}

std::optional<Dw6000Patch> SynthEditBufferBytes(SimProcess& sim) {
    return HexLine(sim, "show dw", "DW-6000: edit buffer:");
}

std::optional<Dw6000Patch> SynthEditBufferFields(SimProcess& sim) {
    std::optional<Dw6000Patch> bytes = SynthEditBufferBytes(sim);
    if (!bytes)
        return std::nullopt;
    Dw6000Patch fields{};
    // Only the bits of each field's mask are kept, so bits outside every field read as zero.
    for (const Dw6000Field& field : Dw6000Fields())
        fields[field.byte] |= (*bytes)[field.byte] & field.mask;
    return fields;
}

std::optional<Dw6000Patch> SynthEditBuffer(SimProcess& sim) {
    sim.WriteLine("show dw");
    if (!sim.ReadUntil("DW-6000: program"))
        return std::nullopt;
    // The Osc2 Detune line is taken as the last of the field lines.
    const auto lines = sim.ReadUntil("DW-6000: Osc2 Detune = ");
    if (!lines)
        return std::nullopt;
    Dw6000Patch patch{};
    std::size_t read = 0;
    for (const std::string& line : *lines) {
        const std::size_t equals = line.find(" = ");
        if (equals == std::string::npos)
            continue;
        // 9 is the length of "DW-6000: ", so the name is what lies between it and " = ".
        const std::string name = line.substr(9, equals - 9), text = line.substr(equals + 3);
        for (const Dw6000Field& field : Dw6000Fields()) {
            if (field.name != name)
                continue;
            // A field has one code per value of its masked bits: mask 0x1C with shift 2 gives 8
            // codes, tried in order until Text matches the shown text.
            const int codes = (field.mask >> field.Shift()) + 1;
            int code = 0;
            while (code < codes && field.Text(uint8_t(code << field.Shift())) != text)
                ++code;
            if (code == codes) {
                ADD_FAILURE() << "no value of " << name << " shows as \"" << text << "\"";
                return std::nullopt;
            }
            patch[field.byte] |= uint8_t(code << field.Shift());
            ++read;
        }
    }
    // Every field must be read once; a count that differs fails the test.
    if (read != Dw6000Fields().size()) {
        ADD_FAILURE() << "\"show dw\" gave " << read << " of the " << Dw6000Fields().size()
                      << " fields";
        return std::nullopt;
    }
    return patch;
}

std::optional<std::map<int, int>> ControllerValues(SimProcess& sim) {
    sim.WriteLine("show bcr");
    const auto lines = sim.ReadUntil("BCR2000: button 48:");
    if (!lines)
        return std::nullopt;
    std::map<int, int> values;
    for (const std::string& line : *lines) {
        int number = 0, controller = 0, value = 0;
        // Only lines holding ", value " count; values are keyed by CC number, so a later line for
        // the same CC overwrites an earlier one.
        const std::size_t at = line.find(", value ");
        if ((std::sscanf(line.c_str(), "BCR2000: encoder %d: CC %d", &number, &controller) == 2 ||
             std::sscanf(line.c_str(), "BCR2000: button %d: CC %d", &number, &controller) == 2) &&
            at != std::string::npos && std::sscanf(line.c_str() + at, ", value %d", &value) == 1)
            values[controller] = value;
    }
    return values;
}

bool ControllerShows(SimProcess& sim, const Dw6000Patch& patch) {
    const auto values = ControllerValues(sim);
    // Each parameter row's controller must be present and hold that row's bits of the patch.
    return values && std::all_of(kParamRows.begin(), kParamRows.end(), [&](const ParamRow& r) {
               return values->contains(r.bcrController) &&
                      values->at(r.bcrController) == (patch[r.dumpIndex] & r.mask) >> r.shift;
           });
}

std::vector<std::string> LinesUntil(SimProcess& sim,
                                    const std::function<bool(const std::string&)>& done,
                                    std::chrono::milliseconds quiet) {
    std::vector<std::string> lines;
    // kLinesUntilMost caps the whole read and quiet each wait, so the lines returned may not end
    // with one that done accepted.
    const auto end = std::chrono::steady_clock::now() + kLinesUntilMost;
    while (std::chrono::steady_clock::now() < end) {
        const auto line = sim.ReadUntil("", quiet);
        if (!line)
            break;
        lines.push_back(line->back());
        if (done(lines.back()))
            break;
    }
    return lines;
}

std::vector<std::string> LinesSoFar(SimProcess& sim) {
    // A command of one line in answer, about what nothing changes here.
    const std::string answer = "DW-6000: program 11 in memory:";
    sim.WriteLine("memory 11");
    std::vector<std::string> lines =
        LinesUntil(sim, [&](const std::string& line) { return line.rfind(answer, 0) == 0; });
    if (lines.empty() || lines.back().rfind(answer, 0) != 0)
        ADD_FAILURE() << "the simulator did not answer \"memory 11\"";
    else
        lines.pop_back();
    return lines;
}

bool ReachedController(const std::string& line) {
    // A line counts when the controller set a control from a message (the arrow) or found no
    // control for it.
    return line.rfind("BCR2000: ", 0) == 0 && (line.find(" \u2190 ") != std::string::npos ||
                                               line.find(": no control") != std::string::npos);
}

void AwaitStartUp(SimProcess& sim) {
    int controls = 0;
    LinesUntil(sim, [&](const std::string& line) {
        // Thanks to &&, only lines that reached the controller are counted, and reading stops at
        // the kParamCount-th.
        return ReachedController(line) && ++controls == kParamCount;
    });
}
