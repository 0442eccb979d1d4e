/*
 * Checks and converts the library's names. A typed name is tested against the faults that would
 * keep it from being a visible file name, with one message per fault. File names map to patch
 * names by their ".syx" ending, and programs 0-63 map to two-digit numbers. Backup bank names and
 * list notes are also built here; the functions share no state.
 */
#include "library/patch_names.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

namespace {
constexpr std::string_view kExtension = ".syx";

// Compares the last tail.size() bytes one at a time. Only ASCII letters fold case. A text shorter
// than the tail is false.
bool EndsWithIgnoringCase(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() &&
           std::equal(tail.begin(), tail.end(), text.end() - static_cast<long>(tail.size()),
                      [](char a, char b) {
                          return std::tolower(static_cast<unsigned char>(a)) ==
                                 std::tolower(static_cast<unsigned char>(b));
                      });
}
} // namespace

// The first fault found wins: "." reports OnlyDots rather than LeadingDot, and length is checked
// last. The length is in bytes, so a UTF-8 name can be too long with fewer characters.
NameFault CheckPatchName(std::string_view name) {
    if (name.empty())
        return NameFault::Empty;
    if (name.find('/') != std::string_view::npos)
        return NameFault::Slash;
    // npos means every byte is a dot, as in "." or "..".
    if (name.find_first_not_of('.') == std::string_view::npos)
        return NameFault::OnlyDots;
    // The file would be hidden, and the list leaves hidden files out.
    if (name.front() == '.')
        return NameFault::LeadingDot;
    // Only bytes below 0x20 and DEL are refused; UTF-8 bytes of 0x80 and above pass.
    if (std::any_of(name.begin(), name.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }))
        return NameFault::ControlCharacter;
    if (name.size() > kMaxPatchNameBytes)
        return NameFault::TooLong;
    return NameFault::None;
}

// None, like any value outside the enum, falls out of the switch to an empty string.
std::string NameFaultText(NameFault fault) {
    switch (fault) {
    case NameFault::None:
        break;
    case NameFault::Empty:
        return "Type a name for the patch first.";
    case NameFault::Slash:
        return "A patch name cannot contain \"/\".";
    case NameFault::OnlyDots:
        return "A patch name cannot be only dots.";
    case NameFault::LeadingDot:
        return "A patch name cannot begin with a dot: its file would be hidden.";
    case NameFault::TooLong:
        return "The patch name is too long (at most " + std::to_string(kMaxPatchNameBytes) +
               " bytes).";
    case NameFault::ControlCharacter:
        return "A patch name cannot contain control characters.";
    }
    return {};
}

std::string PatchFileName(std::string_view name) {
    return std::string(name) + std::string(kExtension);
}

// A file named just ".syx" is refused, so a patch name is never empty. Only the extension's case
// is ignored: "Brass.SYX" gives "Brass".
std::optional<std::string> PatchNameOfFile(std::string_view fileName) {
    if (fileName.size() <= kExtension.size() || fileName.front() == '.' ||
        !EndsWithIgnoringCase(fileName, kExtension))
        return std::nullopt;
    return std::string(fileName.substr(0, fileName.size() - kExtension.size()));
}

// Program 13 gives "26": the first digit is 13 / 8 = 1, then + 1, and the second is 13 % 8 = 5,
// then + 1. There is no range check.
std::string ProgramNumber(int program) {
    return {static_cast<char>('1' + program / 8), static_cast<char>('1' + program % 8)};
}

// The inverse of ProgramNumber: "26" gives (2-1)*8 + (6-1) = 13.
std::optional<int> ProgramOfNumber(std::string_view number) {
    if (number.size() != 2 || number[0] < '1' || number[0] > '8' || number[1] < '1' ||
        number[1] > '8')
        return std::nullopt;
    return (number[0] - '1') * 8 + (number[1] - '1');
}

// tm_year counts from 1900 and tm_mon from 0, hence the offsets. Take 1 adds nothing, so a second
// backup in a minute ends "(2)", and " partial" comes after it.
std::string BackupBankName(const std::tm& time, int take, bool partial) {
    char text[128];
    std::snprintf(text, sizeof text, "DW-6000 backup %04d-%02d-%02d %02d-%02d", time.tm_year + 1900,
                  time.tm_mon + 1, time.tm_mday, time.tm_hour, time.tm_min);
    return text + (take > 1 ? " (" + std::to_string(take) + ")" : std::string()) +
           (partial ? " partial" : "");
}

// 40 gives "  — 40 of 64 programs"; 64 or more gives nothing.
std::string LackingProgramsNote(std::size_t held) {
    if (held >= std::size_t(kProgramCount))
        return {};
    return "  — " + std::to_string(held) + " of " + std::to_string(kProgramCount) + " programs";
}
