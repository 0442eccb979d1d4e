/*
 * Builds the controller's SysEx requests, reads its answers, and rewrites a set-up file so that it
 * also stores the layout. LayoutSurvey::Received takes each incoming message and fills in the
 * memory names and the edit buffer's dump state. Finding, SuggestedMemory and HoldsOtherPreset
 * then decide from what was gathered. A survey only accumulates: the caller decides when it has
 * heard enough, by checking Complete or NamesComplete.
 */
#include "controller/layout_memory.h"

#include "controller/bcl_message.h"
#include "controller/setup_file_split.h"

#include <algorithm>

namespace {

constexpr std::string_view kLayoutStem = "Quorvin DW-6000";
constexpr std::size_t kNameLength = 24;
constexpr uint8_t kNamesAll = 0x7E;
constexpr uint8_t kEditBuffer = 0x7F;

// F0 00 20 32 <device> 15 <command>: Behringer's, for or from a BCR2000.
bool IsBcr2000(std::span<const uint8_t> m, uint8_t command) {
    // The size of at least 8 keeps indices 0 to 6 in range. Any device number up to 0x7F is
    // accepted, so answers from any device number pass.
    return m.size() >= 8 && m[0] == 0xF0 && m[1] == 0x00 && m[2] == 0x20 && m[3] == 0x32 &&
           m[4] <= 0x7F && m[5] == kBclModelBcr2000 && m[6] == command && m.back() == 0xF7;
}

std::vector<uint8_t> Request(uint8_t command, uint8_t argument) {
    return {0xF0, 0x00, 0x20, 0x32, kBclAnyDevice, kBclModelBcr2000, command, argument, 0xF7};
}

// Only spaces are stripped; a text of nothing but spaces gives an empty view. For example, "  ab "
// gives first 2 and last 3, so substr(2, 2) is "ab".
std::string_view Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

} // namespace

std::string LayoutName() {
    return std::string(kLayoutStem) + " v" + std::to_string(kLayoutVersion);
}

bool IsAnyLayoutName(std::string_view name) {
    // This is a prefix comparison, so a layout name of any version suffix matches. A name shorter
    // than the stem never matches.
    return name.substr(0, kLayoutStem.size()) == kLayoutStem;
}

std::vector<uint8_t> PresetNamesRequest() {
    return Request(0x42, kNamesAll);
}

std::vector<uint8_t> EditBufferRequest() {
    return Request(0x40, kEditBuffer);
}

std::vector<uint8_t> SelectPresetMessage(int memory) {
    // An out-of-range memory is clamped rather than refused: 0 selects memory 1, and 40 selects
    // memory 32.
    return Request(0x22, static_cast<uint8_t>(std::clamp(memory, 1, kBcrMemoryCount) - 1));
}

std::optional<PresetNameAnswer> ParsePresetName(std::span<const uint8_t> m) {
    // The answer to a BCL line (21 <index high> <index low> <error>) shares the command
    // byte; only a name has its 24 characters.
    if (m.size() != 9 + kNameLength + 1 || !IsBcr2000(m, 0x21) || m[7] != 0x00 ||
        m[8] >= kBcrMemoryCount)
        return std::nullopt;
    std::string name;
    for (std::size_t k = 9; k < 9 + kNameLength; ++k) {
        // A single unprintable character rejects the whole answer, rather than yielding a partly
        // read name.
        if (m[k] < 0x20 || m[k] > 0x7E)
            return std::nullopt;
        name += static_cast<char>(m[k]);
    }
    return PresetNameAnswer{m[8] + 1, std::string(Trimmed(name))};
}

std::optional<std::string> ParseBclLine(std::span<const uint8_t> m) {
    // Ten bytes is the header, two 7-bit index bytes and F7, so an empty text is accepted.
    if (m.size() < 10 || !IsBcr2000(m, 0x20) || m[7] > 0x7F || m[8] > 0x7F)
        return std::nullopt;
    std::string text;
    // The condition k + 1 < size stops before the closing F7.
    for (std::size_t k = 9; k + 1 < m.size(); ++k) {
        if (m[k] < 0x20 || m[k] > 0x7E)
            return std::nullopt;
        text += static_cast<char>(m[k]);
    }
    return text;
}

std::optional<std::vector<uint8_t>> SetupFileStoring(std::span<const uint8_t> file, int memory) {
    const std::vector<SetupMessage> messages = SplitSetupFile(file);
    const std::span<const uint8_t> last =
        messages.empty() ? std::span<const uint8_t>()
                         : file.subspan(messages.back().position, messages.back().length);
    const std::optional<std::string> text = ParseBclLine(last);
    const std::string named = ".name '" + LayoutName() + "'";
    // The name line must match exactly after trimming, so a file carrying an older version's name
    // is refused.
    const bool layout = std::any_of(messages.begin(), messages.end(), [&](const SetupMessage& m) {
        const std::optional<std::string> line = ParseBclLine(file.subspan(m.position, m.length));
        return line && Trimmed(*line) == named;
    });
    if (!layout || !text || Trimmed(*text) != "$end")
        return std::nullopt;
    // The last line's index is joined from its two 7-bit bytes: 0x02 and 0x05 give 2*128+5 = 261.
    // "$store" takes 261 and the new "$end" takes 262.
    const int index = last[7] << 7 | last[8];
    // Everything before the last message is kept, which drops the file's own "$end".
    std::vector<uint8_t> stored(
        file.begin(), file.begin() + static_cast<std::ptrdiff_t>(messages.back().position));
    for (const std::vector<uint8_t>& line :
         {BclMessage(index, "$store " + std::to_string(memory)), BclMessage(index + 1, "$end")})
        stored.insert(stored.end(), line.begin(), line.end());
    return stored;
}

bool LayoutSurvey::Received(std::span<const uint8_t> message) {
    if (const std::optional<PresetNameAnswer> answer = ParsePresetName(message)) {
        // A later name for the same memory replaces the earlier one.
        names[static_cast<std::size_t>(answer->memory - 1)] = answer->name;
        return true;
    }
    const std::optional<std::string> line = ParseBclLine(message);
    if (!line)
        return false;
    const std::string_view text = Trimmed(*line);
    // "$rev" starts a dump. Resetting the end and the name lets a second dump replace the first
    // one's findings.
    if (text.starts_with("$rev")) {
        dumpStarted = true;
        dumpEnded = false;
        editName.reset();
    } else if (dumpStarted && text.starts_with(".name ")) {
        // Only a single-quoted value sets editName; any other form leaves it unset.
        const std::string_view quoted = Trimmed(text.substr(6));
        if (quoted.size() >= 2 && quoted.front() == '\'' && quoted.back() == '\'')
            editName = std::string(quoted.substr(1, quoted.size() - 2));
    } else if (dumpStarted && text == "$end") {
        dumpEnded = true;
    }
    // Any BCL line counts as an answer, even one that changes nothing.
    return true;
}

bool LayoutSurvey::NamesComplete() const {
    // A blank name counts as answered; only a memory that sent nothing is missing.
    return std::all_of(names.begin(), names.end(), [](const auto& name) { return name; });
}

bool LayoutSurvey::Complete() const {
    return NamesComplete() && dumpEnded;
}

LayoutFinding LayoutSurvey::Finding(int remembered) const {
    const std::string layout = LayoutName();
    const auto holds = [&](int memory) {
        return memory >= 1 && memory <= kBcrMemoryCount &&
               names[static_cast<std::size_t>(memory - 1)] == layout;
    };
    // The remembered memory wins if it holds this version. Otherwise the lowest such memory is
    // used: with remembered 5 holding another preset and memories 3 and 7 holding the layout, the
    // result is 3.
    int memory = holds(remembered) ? remembered : 0;
    for (int m = 1; memory == 0 && m <= kBcrMemoryCount; ++m)
        if (holds(m))
            memory = m;
    if (memory != 0)
        return {dumpEnded && editName == layout ? LayoutFinding::Active : LayoutFinding::Stored,
                memory};
    const bool anyAnswer =
        dumpStarted || std::any_of(names.begin(), names.end(), [](const auto& n) { return n; });
    // NoAnswer needs both no name and no "$rev"; BCL lines without "$rev" do not count.
    return {anyAnswer ? LayoutFinding::Missing : LayoutFinding::NoAnswer, 0};
}

int SuggestedMemory(const LayoutSurvey::Names& names, int remembered) {
    // The remembered memory is returned without looking at its name.
    if (remembered >= 1 && remembered <= kBcrMemoryCount)
        return remembered;
    for (int m = 1; m <= kBcrMemoryCount; ++m)
        if (const auto& name = names[static_cast<std::size_t>(m - 1)];
            name && IsAnyLayoutName(*name))
            return m;
    for (int m = 1; m <= kBcrMemoryCount; ++m)
        if (const auto& name = names[static_cast<std::size_t>(m - 1)]; name && name->empty())
            return m;
    return kBcrMemoryCount;
}

bool HoldsOtherPreset(const std::optional<std::string>& name) {
    // A memory that sent no name is not treated as holding another preset.
    return name && !name->empty() && !IsAnyLayoutName(*name);
}
