#pragma once
// Names in the library: a patch or a bank named N is the file "N.syx"; a bank's programs
// are named by the synthesizer's program numbers 11-88. Pure, free of Qt; names are UTF-8.
#include <cstddef>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int kProgramCount = 64;

// Longest name in bytes: the file name, with ".syx" and the temporary suffix it is first
// written under, stays within the 255 bytes a Linux file name may have.
inline constexpr std::size_t kMaxPatchNameBytes = 200;

enum class NameFault { None, Empty, Slash, OnlyDots, LeadingDot, TooLong, ControlCharacter };

// Why a name cannot be a patch's file name, or None.
NameFault CheckPatchName(std::string_view name);
// The message the user sees for a fault.
std::string NameFaultText(NameFault fault);

std::string PatchFileName(std::string_view name);
// The patch name of a library file: its name without ".syx" (any case); none for other
// files and for hidden ones (a leading dot).
std::optional<std::string> PatchNameOfFile(std::string_view fileName);

// The synthesizer's own number of program 0-63: 0 is "11", 7 "18", 8 "21", 63 "88".
std::string ProgramNumber(int program);
// The program 0-63 of a number "11"-"88", none for any other text.
std::optional<int> ProgramOfNumber(std::string_view number);

// "DW-6000 backup YYYY-MM-DD HH-MM", with " (take)" for the second and later backup of a
// minute, and " partial" for one that lacks programs: not finished, or some never answered.
std::string BackupBankName(const std::tm& time, int take, bool partial);
// What the list shows after the name of a bank holding that many programs: for one that
// lacks programs, how many of the 64 it holds; nothing for a whole bank.
std::string LackingProgramsNote(std::size_t held);
