// Reading the library's files: which bytes of a file are DW-6000 dumps, and writing them
// back unchanged.
#include "library/syx_file.h"

#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Builds a 32-byte DW-6000 dump: F0 42, 3n carrying the channel in its low nibble, 04 40, then 26
// patch bytes of fill at indices 5–30, then F7. The fill must stay below 0x80 to be data.
Bytes Dump(uint8_t channel, uint8_t fill) {
    Bytes dump{0xF0, 0x42, static_cast<uint8_t>(0x30 | channel), 0x04, 0x40};
    dump.resize(31, fill);
    dump.push_back(0xF7);
    return dump;
}

// Takes a by value, so appending leaves the caller's bytes untouched.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Each case gives the number of whole dumps found and of skipped stretches. For example, two
// requests and a note-on around two dumps give 2 dumps and 3 skipped, and junk on both sides of a
// dump counts as 2.
TEST(SyxFile, FindsWholeDumpsAndCountsTheRest) {
    const Bytes dump = Dump(0, 0x11);
    const Bytes cutShort = Bytes(dump.begin(), dump.begin() + 29) + Bytes{0xF7}; // 24 bytes
    // Without its F7, this dump runs into the next F0. It is counted as one skipped stretch, and
    // the dump after it is still found.
    const Bytes noF7(dump.begin(), dump.end() - 1);
    Bytes wrongModel = dump;
    wrongModel[3] = 0x05;
    // 31 bytes, then 00, then F7 makes 33 bytes, one more than a dump holds, so nothing is
    // accepted.
    const Bytes longer = noF7 + Bytes{0x00, 0xF7};
    const Bytes request{0xF0, 0x42, 0x30, 0x04, 0x10, 0xF7};
    const Bytes noteOn{0x90, 0x3C, 0x40};
    struct Case {
        const char* what;
        Bytes file;
        std::size_t dumps;
        int skipped;
    };
    const Case cases[] = {
        {"empty file", {}, 0, 0},
        {"one dump", dump, 1, 0},
        {"dumps among other messages", request + dump + noteOn + dump + request, 2, 3},
        {"a dump cut short, F7 kept", cutShort + dump, 1, 1},
        {"a dump without its F7, cut by the next", noF7 + dump, 1, 1},
        {"a file ending without F7", dump + noF7, 1, 1},
        {"a wrong model", wrongModel, 0, 1},
        {"one byte too many", longer, 0, 1},
        {"junk before and after", Bytes{0x01, 0x02} + dump + Bytes{0xF7, 0x7F}, 1, 2},
        {"a patch byte with bit 7 set",
         Bytes(dump.begin(), dump.begin() + 10) + Bytes{0x80} +
             Bytes(dump.begin() + 11, dump.end()),
         0, 2},
        {"sixty-four in a row",
         [&] {
             // Sixty-four dumps back to back, each with its index 0–63 as fill, so each dump stays
             // valid data.
             Bytes bank;
             for (int i = 0; i < 64; ++i)
                 bank = bank + Dump(0, static_cast<uint8_t>(i));
             return bank;
         }(),
         64, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SyxContents contents = ReadSyxDumps(c.file);
        EXPECT_EQ(contents.dumps.size(), c.dumps);
        EXPECT_EQ(contents.skipped, c.skipped);
    }
}

// All 16 channel nibbles are accepted. JoinDumps must give back the input exactly, so each dump
// keeps the channel it was read with.
TEST(SyxFile, EveryChannelCountsAndIsKeptAsRead) {
    Bytes file;
    for (uint8_t channel = 0; channel < 16; ++channel)
        file = file + Dump(channel, channel);
    const SyxContents contents = ReadSyxDumps(file);
    ASSERT_EQ(contents.dumps.size(), 16U);
    EXPECT_EQ(contents.skipped, 0);
    EXPECT_EQ(JoinDumps(contents.dumps), file);
}

TEST(SyxFile, RandomBytesGiveNoFalseDumpAndTakeOnePass) {
    // The fixed seed makes the 10 MiB of noise the same on every run. Any dump the reader reports
    // in it must still pass IsWholeDw6000Dump, and some bytes must be skipped.
    std::mt19937 random(6000);
    Bytes noise(10 * 1024 * 1024);
    for (uint8_t& byte : noise)
        byte = static_cast<uint8_t>(random());
    const SyxContents contents = ReadSyxDumps(noise);
    for (const Dw6000Dump& dump : contents.dumps)
        EXPECT_TRUE(IsWholeDw6000Dump(dump));
    EXPECT_GT(contents.skipped, 0);
}

// Per program: a program change, the dump, a write request, all on the dump's channel.
Bytes Written(uint8_t channel, uint8_t program, uint8_t fill) {
    // 2 bytes of program change, a 32-byte dump, then a 7-byte write request F0 42 3n 04 11 pp F7:
    // 41 bytes per program.
    return Bytes{static_cast<uint8_t>(0xC0 | channel), program} + Dump(channel, fill) +
           Bytes{0xF0, 0x42, static_cast<uint8_t>(0x30 | channel), 0x04, 0x11, program, 0xF7};
}

// The dump form cycles channels p % 16, and the written form uses channel 5 with fill 63 - p. Only
// the first three program numbers are checked, but WriteSyxBank must reproduce the whole file byte
// for byte in both forms.
TEST(SyxBank, BothFormsComeBackByteForByte) {
    Bytes dumps;
    Bytes written;
    for (uint8_t p = 0; p < 64; ++p) {
        dumps = dumps + Dump(static_cast<uint8_t>(p % 16), p);
        written = written + Written(5, p, static_cast<uint8_t>(63 - p));
    }
    // Programs keep the order of the file (22, 0, 63) and are not sorted.
    const Bytes someOutOfOrder = Written(0, 22, 1) + Written(0, 0, 2) + Written(0, 63, 3);
    struct Case {
        const char* what;
        Bytes file;
        BankForm form;
        std::vector<int> programs;
    };
    const Case cases[] = {
        {"64 dumps", dumps, BankForm::Dumps, {0, 1, 2}},
        {"64 programs written", written, BankForm::Written, {0, 1, 2}},
        {"three written out of order", someOutOfOrder, BankForm::Written, {22, 0, 63}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SyxBank bank = ReadSyxBank(c.file);
        EXPECT_EQ(bank.form, c.form);
        EXPECT_EQ(bank.skipped, 0);
        ASSERT_GE(bank.programs.size(), c.programs.size());
        for (std::size_t i = 0; i < c.programs.size(); ++i)
            EXPECT_EQ(bank.programs[i].program, c.programs[i]);
        EXPECT_EQ(WriteSyxBank(bank), c.file);
    }
    // The second program's dump equals the second raw dump in the file, so a bank entry holds only
    // the dump, without its program change or request bytes.
    EXPECT_EQ(ReadSyxBank(written).programs[1].dump, ReadSyxDumps(written).dumps[1]);
}

// Each case gives the form, the program numbers kept in order, and the skipped count. In the dump
// form, numbers come from position.
TEST(SyxBank, CutShortOrWithJunkKeepsEveryWholeProgram) {
    const Bytes three = Written(2, 0, 1) + Written(2, 1, 2) + Written(2, 2, 3);
    const Bytes noteOn{0x92, 0x3C, 0x40};
    const Bytes stray{0x01, 0x7F};
    const auto programsOf = [](const SyxBank& bank) {
        std::vector<int> programs;
        for (const BankProgram& p : bank.programs)
            programs.push_back(p.program);
        return programs;
    };
    struct Case {
        const char* what;
        Bytes file;
        BankForm form;
        std::vector<int> programs;
        int skipped;
    };
    const Case cases[] = {
        {"junk between programs",
         Written(2, 0, 1) + noteOn + Written(2, 1, 2) + stray + Written(2, 2, 3),
         BankForm::Written,
         {0, 1, 2},
         2},
        {"junk between dumps",
         Dump(0, 1) + stray + Dump(0, 2) + noteOn,
         BankForm::Dumps,
         {0, 1},
         2},
        {"cut in the last write request",
         Bytes(three.begin(), three.end() - 3),
         BankForm::Written,
         {0, 1, 2},
         1},
        {"cut in the last dump",
         Bytes(three.begin(), three.end() - 20),
         BankForm::Written,
         {0, 1},
         2},
        {"cut in the last of the dumps",
         Dump(0, 1) + Dump(0, 2) + Bytes{0xF0, 0x42, 0x30},
         BankForm::Dumps,
         {0, 1},
         1},
        {"a dump naming no program among written ones",
         Written(2, 5, 1) + Dump(2, 9),
         BankForm::Written,
         {5},
         1},
        {"a program written twice keeps the later",
         Written(2, 7, 1) + Written(2, 7, 2),
         BankForm::Written,
         {7},
         1},
        {"a write request alone names the dump before",
         Dump(3, 1) + Bytes{0xF0, 0x42, 0x33, 0x04, 0x11, 0x09, 0xF7},
         BankForm::Written,
         {9},
         0},
        {"a program change beyond 88 names nothing",
         Bytes{0xC0, 0x40} + Dump(0, 1),
         BankForm::Dumps,
         {0},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SyxBank bank = ReadSyxBank(c.file);
        EXPECT_EQ(bank.form, c.form);
        EXPECT_EQ(programsOf(bank), c.programs);
        EXPECT_EQ(bank.skipped, c.skipped);
    }
    // Index 10 lies among the patch bytes, and 2 is the second write's fill, so the later copy of
    // program 7 is kept.
    EXPECT_EQ(ReadSyxBank(Written(2, 7, 1) + Written(2, 7, 2)).programs[0].dump[10], 2);
}

// Values 0 and 1 share patch byte 0, so 0x20 | 7 gives 0x27. Values 33 and 34 share byte 25, so
// 0x20 | 6 gives 0x26. Value 6 lands alone in byte 5 as 0x3F. The dump built from these bytes must
// be whole, and decoding it must give the same value and patch back.
TEST(SyxFile, PatchBytesPutSharedBytesTogether) {
    std::array<int32_t, kParamCount> values{};
    values[0] = 0x20;  // "Unison"
    values[1] = 7;     // Bend Osc, same byte
    values[6] = 63;    // VCF Cutoff
    values[33] = 0x20; // Osc2 Interval 4, in position
    values[34] = 6;    // Osc2 Detune, same byte
    const PatchBytes patch = PatchOfValues(values);
    EXPECT_EQ(patch[0], 0x27);
    EXPECT_EQ(patch[5], 0x3F);
    EXPECT_EQ(patch[25], 0x26);
    const Dw6000Dump dump = MakeDump(patch);
    EXPECT_TRUE(IsWholeDw6000Dump(dump));
    EXPECT_EQ(DecodeDump(dump).values[6], 63);
    EXPECT_EQ(PatchOfDump(dump), patch);
}

} // namespace
