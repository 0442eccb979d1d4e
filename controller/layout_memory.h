#pragma once
// The editor's layout kept in one of the controller's 32 memories, and finding out
// whether it is there. The set-up file fills only the controller's edit buffer; a
// "$store N" line before its "$end" writes it into memory N as well, so that it survives
// the PRESET buttons and a power cycle. The controller tells the names of its memories
// and the BCL lines of its edit buffer when asked; the layout's name carries the
// editor's version, so a layout an older editor stored is replaced, not trusted.
// Pure, free of Qt and of the ports.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int kBcrMemoryCount = 32;

// The layout's version, raised whenever the set-up file changes what a control does.
inline constexpr int kLayoutVersion = 2;

// How long the editor waits, after the controller received or loaded a preset, before
// it sends it the patch's values. A controller setting up a preset ignores what comes
// meanwhile for a time nobody has published; this leaves twice the 300 ms the simulator
// takes by default.
inline constexpr int kControllerBusyMs = 600;

// "Quorvin DW-6000 v2": the set-up file's .name, at most the 24 characters a name holds.
std::string LayoutName();
// Whether a memory's name is this editor's layout of any version.
bool IsAnyLayoutName(std::string_view name);

// F0 00 20 32 7F 15 42 7E F7: the names of all 32 memories.
std::vector<uint8_t> PresetNamesRequest();
// F0 00 20 32 7F 15 40 7F F7: the edit buffer's BCL lines.
std::vector<uint8_t> EditBufferRequest();
// F0 00 20 32 7F 15 22 <memory - 1> F7: loads memory (1-32) into the edit buffer.
std::vector<uint8_t> SelectPresetMessage(int memory);

struct PresetNameAnswer {
    int memory = 0;   // 1-32
    std::string name; // without the blanks that pad it to 24 characters
};
// F0 00 20 32 <device> 15 21 00 <memory - 1> <24 characters> F7; none for anything else.
std::optional<PresetNameAnswer> ParsePresetName(std::span<const uint8_t> message);
// F0 00 20 32 <device> 15 20 <index high> <index low> <text> F7: the text; none for
// anything else.
std::optional<std::string> ParseBclLine(std::span<const uint8_t> message);

// The set-up file with "$store <memory>" before its last line, "$end", and the "$end"
// after it with the next index; none for a file that is not this layout (named
// LayoutName(), ending with "$end"): the editor keeps its own layout only, and sends any
// other file as it is. Throws ESetupFileError for a message too long to send.
std::optional<std::vector<uint8_t>> SetupFileStoring(std::span<const uint8_t> file, int memory);

struct LayoutFinding {
    enum Kind {
        NoAnswer, // the controller answered nothing
        Missing,  // no memory holds this version of the layout
        Stored,   // memory holds it, another preset plays (or which one is unknown)
        Active,   // memory holds it and the edit buffer is it
    };
    Kind kind = NoAnswer;
    int memory = 0; // Stored and Active: 1-32

    bool operator==(const LayoutFinding&) const = default;
};

// The answers to the two requests, gathered. The names tell where the layout is stored;
// the edit buffer's .name tells whether it is the preset that plays. A controller that
// leaves the edit buffer's request unanswered still has the layout selected where it is
// stored, which does no harm when it already plays.
class LayoutSurvey {
public:
    using Names = std::array<std::optional<std::string>, kBcrMemoryCount>;

    // Takes a message from the controller; false when it is no answer of the survey's.
    bool Received(std::span<const uint8_t> message);
    // All 32 names and the edit buffer's lines up to its "$end" came.
    bool Complete() const;
    bool NamesComplete() const;
    const Names& MemoryNames() const { return names; }
    // The memory remembered (1-32, 0 for none) is preferred when it holds the layout.
    LayoutFinding Finding(int remembered) const;

private:
    Names names;
    bool dumpStarted = false;
    bool dumpEnded = false;
    std::optional<std::string> editName;
};

// Where a send stores the layout unless the user chooses otherwise: the memory
// remembered, else one holding a layout of any version, else the first with no name,
// else the last.
int SuggestedMemory(const LayoutSurvey::Names& names, int remembered);
// Storing into a memory of this name overwrites someone else's preset: a name that is
// neither blank nor a layout of this editor's.
bool HoldsOtherPreset(const std::optional<std::string>& name);
