// The BCR2000's 32 memories as the computer and the panel reach them: storing and
// recalling, the requests to select a preset, for the memories' names and for a preset's
// BCL lines, PRESET < and >, and power-on.
#include "sim/bcr2000_sim.h"

#include <algorithm>

namespace {

constexpr uint8_t kSelectPreset = 0x22;
constexpr uint8_t kPresetRequest = 0x40;
constexpr uint8_t kNamesRequest = 0x42;
constexpr uint8_t kAllNames = 0x7E;
constexpr uint8_t kEditBuffer = 0x7F;
constexpr size_t kNameLength = 24;

std::string OnOffText(bool on) {
    return on ? "on" : "off";
}

// The preset as BCL lines, as a program would send it to make it again.
std::vector<std::string> PresetLines(const BcrPreset& preset) {
    // The header lines come first in a fixed order, then one block for each programmed encoder and
    // each programmed button, closed by "$end". HandlePresetRequest sends line k of the result
    // with index k, so "$rev R1" goes out as index 0, the only index Interpret accepts it at.
    std::vector<std::string> lines = {"$rev R1",
                                      "$preset",
                                      "  .name '" + preset.name + "'",
                                      "  .snapshot " + OnOffText(preset.snapshot),
                                      "  .request " + OnOffText(preset.request),
                                      "  .egroups " + std::to_string(preset.egroups),
                                      "  .fkeys " + OnOffText(preset.fkeys),
                                      "  .lock " + OnOffText(preset.lock),
                                      "  .init"};
    // Unprogrammed controls are skipped, but the number after "$encoder" is still the array slot
    // plus one: slot 4 gives "$encoder 5" even when slots 0 to 3 are empty.
    for (size_t k = 0; k < preset.encoders.size(); ++k) {
        const BcrEncoder& e = preset.encoders[k];
        if (!e.programmed)
            continue;
        lines.push_back("$encoder " + std::to_string(k + 1));
        lines.push_back("  .easypar CC " + std::to_string(e.channel) + " " +
                        std::to_string(e.controller) + " " + std::to_string(e.minimum) + " " +
                        std::to_string(e.maximum) + " " + EncoderModeName(e.mode));
        lines.push_back("  .showvalue " + OnOffText(e.showValue));
        lines.push_back("  .mode " + e.ring);
        std::string resolution = "  .resolution";
        // All four resolution values are written, one for each turning speed, so the line always
        // has four numbers.
        for (const int r : e.resolution)
            resolution += " " + std::to_string(r);
        lines.push_back(resolution);
        lines.push_back("  .default " + std::to_string(e.defaultValue));
    }
    for (size_t k = 0; k < preset.buttons.size(); ++k) {
        const BcrButton& b = preset.buttons[k];
        if (!b.programmed)
            continue;
        lines.push_back("$button " + std::to_string(k + 1));
        // A button without value2 writes "off" in its place, and an increment button appends its
        // step as a seventh argument, the count ButtonOption requires for that mode.
        std::string easypar = "  .easypar CC " + std::to_string(b.channel) + " " +
                              std::to_string(b.controller) + " " + std::to_string(b.value1) + " " +
                              (b.value2 ? std::to_string(*b.value2) : "off") + " " +
                              ButtonModeName(b.mode);
        if (b.mode == ButtonMode::Increment)
            easypar += " " + std::to_string(b.step);
        lines.push_back(easypar);
        lines.push_back("  .showvalue " + OnOffText(b.showValue));
        lines.push_back("  .default " + std::to_string(b.defaultValue));
    }
    lines.push_back("$end");
    return lines;
}

} // namespace

// Memories are numbered from 1 outside the class and from 0 in stored. at() throws
// std::out_of_range when the index falls outside stored.
const BcrPreset& Bcr2000Sim::Stored(int memory) const {
    return stored.at(static_cast<size_t>(memory - 1));
}

// The memory is copied into the edit buffer, so later changes reach only the buffer until a
// "$store". Unlike Stored, this indexes without a check; every caller shown keeps memory within 1
// to kPresetCount.
void Bcr2000Sim::Load(int memory) {
    edit = stored[static_cast<size_t>(memory - 1)];
    active = lastLoaded = memory;
    loaded = true;
}

void Bcr2000Sim::StepPreset(int step) {
    // active is 0 after a "$rev", and max(active, 1) then counts from memory 1. From 0, a step of
    // -1 gives clamp(0, 1, 32) = 1 and +1 gives 2. At 32, +1 stays 32.
    const int memory = std::clamp(std::max(active, 1) + step, 1, kPresetCount);
    Load(memory);
    log.push_back("preset " + std::to_string(memory) + " \"" + edit.name + "\" loaded");
}

// Any open BCL block and control context are dropped first, so lines still arriving afterwards get
// MissingRevision until a new "$rev". The load then replaces whatever the edit buffer held.
void Bcr2000Sim::PowerOn() {
    blockOpen = false;
    context = Context::None;
    Load(memoryOptions.powerOnLast ? lastLoaded : 1);
    log.push_back("switched on: preset " + std::to_string(active) + " \"" + edit.name +
                  "\" loaded, the edit buffer before it lost");
}

// F0 00 20 32 <device> 15 <command> <argument> F7, for its own device number or any.
bool Bcr2000Sim::HandlePresetRequest(std::span<const uint8_t> m, MidiMessages& replies) {
    // Any other shape returns false, and HandleSysex goes on to treat the message as a BCL line. A
    // 9-byte message carrying one of the three commands is always consumed here, even when it is
    // only logged as ignored.
    if (m.size() != 9 || m[8] != 0xF7 ||
        (m[6] != kSelectPreset && m[6] != kPresetRequest && m[6] != kNamesRequest))
        return false;
    // Device numbers are one lower on the wire: device 1 is byte 0. 0x7F addresses any device, but
    // here the model byte must be exactly 0x15.
    const uint8_t device = static_cast<uint8_t>(deviceId - 1);
    if ((m[4] != device && m[4] != 0x7F) || m[5] != 0x15) {
        log.push_back("ignored " + HexBytes(m) + " (for another device id or model)");
        return true;
    }
    const uint8_t argument = m[7];
    // Builds the reply header with this device's own number, so a reply never echoes 0x7F. head
    // holds the two bytes that follow the command.
    const auto reply = [&](uint8_t command, std::initializer_list<uint8_t> head) {
        MidiMessage message = {0xF0, 0x00, 0x20, 0x32, device, 0x15, command};
        message.insert(message.end(), head);
        return message;
    };
    // The argument is zero-based: 0 selects memory 1 and 31 selects memory 32. A value of 32 or
    // more falls through to the ignored branch.
    if (m[6] == kSelectPreset && argument < kPresetCount) {
        Load(argument + 1);
        log.push_back("select preset " + std::to_string(argument) + ": preset " +
                      std::to_string(active) + " \"" + edit.name + "\" loaded");
    } else if (m[6] == kNamesRequest && argument == kAllNames) {
        for (int n = 0; n < kPresetCount; ++n) {
            std::string name = stored[static_cast<size_t>(n)].name;
            // Short names are padded with spaces and long ones cut, so each of the 32 replies has
            // 24 text bytes: 7 header bytes, 2 head bytes, 24 and F7 make 34.
            name.resize(kNameLength, ' ');
            MidiMessage answer = reply(0x21, {0x00, static_cast<uint8_t>(n)});
            answer.insert(answer.end(), name.begin(), name.end());
            answer.push_back(0xF7);
            replies.push_back(std::move(answer));
        }
        log.push_back("preset names request: the 32 names sent");
    } else if (m[6] == kPresetRequest &&
               (argument < kPresetCount ||
                (argument == kEditBuffer && memoryOptions.answersEditBuffer))) {
        // A 0x7F argument is answered only when memoryOptions.answersEditBuffer is set. Without
        // it, the request falls to the ignored branch and nothing is sent.
        const bool editBuffer = argument == kEditBuffer;
        const std::vector<std::string> lines = PresetLines(editBuffer ? edit : stored[argument]);
        for (size_t index = 0; index < lines.size(); ++index) {
            // The line index is split into two 7-bit bytes, high byte first, the way HandleSysex
            // reads it back. Index 130 goes out as 0x01 0x02.
            MidiMessage line = reply(0x20, {static_cast<uint8_t>(index >> 7 & 0x7F),
                                            static_cast<uint8_t>(index & 0x7F)});
            line.insert(line.end(), lines[index].begin(), lines[index].end());
            line.push_back(0xF7);
            replies.push_back(std::move(line));
        }
        log.push_back(std::string("preset request: ") +
                      (editBuffer ? "the edit buffer" : "preset " + std::to_string(argument + 1)) +
                      " sent as " + std::to_string(lines.size()) + " BCL lines");
    } else {
        log.push_back("ignored " + HexBytes(m) + " (no such preset, or a request not answered)");
    }
    return true;
}
