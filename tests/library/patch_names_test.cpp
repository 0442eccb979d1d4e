// Names in the library: which names can be files, and how banks are named.
#include "library/patch_names.h"

#include <gtest/gtest.h>

namespace {

// Each name is expected to have exactly one fault. A name made only of dots fails, but "a..b"
// passes, and multibyte UTF-8 passes. The length limit is exact: kMaxPatchNameBytes bytes pass and
// one byte more gives TooLong. The NUL case uses the (pointer, length) constructor, because a
// plain literal would end the string at the \0 and the test would never see that byte.
TEST(PatchNames, WhichNamesCanBeFiles) {
    struct Case {
        std::string name;
        NameFault fault;
    };
    const Case cases[] = {
        {"Brass 1", NameFault::None},
        {"Größe – ü", NameFault::None},
        {".hidden", NameFault::LeadingDot},
        {"a..b", NameFault::None},
        {"", NameFault::Empty},
        {"a/b", NameFault::Slash},
        {"/", NameFault::Slash},
        {".", NameFault::OnlyDots},
        {"..", NameFault::OnlyDots},
        {"...", NameFault::OnlyDots},
        {"tab\there", NameFault::ControlCharacter},
        {std::string("nul\0x", 5), NameFault::ControlCharacter},
        {std::string(kMaxPatchNameBytes, 'x'), NameFault::None},
        {std::string(kMaxPatchNameBytes + 1, 'x'), NameFault::TooLong},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CheckPatchName(c.name), c.fault);
        // Checks that every fault has a nonempty text, and that only None gives an empty one.
        EXPECT_EQ(NameFaultText(CheckPatchName(c.name)).empty(), c.fault == NameFault::None);
    }
}

// Writing appends ".syx". Reading matches that suffix in any case ("LOUD.SYX", "a.b.Syx") and
// strips only the last one, so "a.b.Syx" gives "a.b". A name that comes out empty or begins with a
// dot, or a file without the suffix, gives nullopt.
TEST(PatchNames, FileNamesBothWays) {
    EXPECT_EQ(PatchFileName("Brass 1"), "Brass 1.syx");
    struct Case {
        const char* file;
        std::optional<std::string> name;
    };
    const Case cases[] = {
        {"Brass 1.syx", "Brass 1"},
        {"LOUD.SYX", "LOUD"},
        {"a.b.Syx", "a.b"},
        {".syx", std::nullopt},
        {".Brass.syx.x1y2z3", std::nullopt},
        {".hidden.syx", std::nullopt},
        {"notes.txt", std::nullopt},
        {"syx", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(PatchNameOfFile(c.file), c.name);
    }
}

TEST(PatchNames, ProgramNumbers) {
    // Programs 0–63 map to two digits from 1 to 8: tens = program / 8 + 1, units = program % 8 +
    // 1. For example, 63 gives 7 + 1 and 7 + 1, which is "88", and 8 gives "21". That is why the
    // bad inputs include any 0 or 9, any length other than two, and any non-digit.
    const std::pair<int, const char*> numbers[] = {{0, "11"}, {7, "18"}, {8, "21"}, {63, "88"}};
    for (const auto& [program, number] : numbers) {
        EXPECT_EQ(ProgramNumber(program), number);
        EXPECT_EQ(ProgramOfNumber(number), program);
    }
    for (const char* bad : {"", "1", "10", "19", "91", "89", "111", "a1", " 11"})
        EXPECT_EQ(ProgramOfNumber(bad), std::nullopt) << bad;
}

// tm_year counts from 1900 and tm_mon from zero, so 2 prints as "03". Count 1 adds nothing, count
// 2 adds " (2)", and partial appends " partial".
TEST(PatchNames, BackupBanksCarryTheirTime) {
    std::tm time{};
    time.tm_year = 2026 - 1900;
    time.tm_mon = 2;
    time.tm_mday = 7;
    time.tm_hour = 9;
    time.tm_min = 5;
    EXPECT_EQ(BackupBankName(time, 1, false), "DW-6000 backup 2026-03-07 09-05");
    EXPECT_EQ(BackupBankName(time, 1, true), "DW-6000 backup 2026-03-07 09-05 partial");
    EXPECT_EQ(BackupBankName(time, 2, true), "DW-6000 backup 2026-03-07 09-05 (2) partial");
    // Even the longest suffix, count 99 with partial, must still make a valid patch name.
    EXPECT_EQ(CheckPatchName(BackupBankName(time, 99, true)), NameFault::None);
}

TEST(PatchNames, ABankLackingProgramsSaysHowManyItHolds) {
    // Only a full bank of 64 gets no note.
    EXPECT_EQ(LackingProgramsNote(64), "");
    EXPECT_EQ(LackingProgramsNote(63), "  — 63 of 64 programs");
    EXPECT_EQ(LackingProgramsNote(1), "  — 1 of 64 programs");
}

} // namespace
