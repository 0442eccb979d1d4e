/*
 * Checks what MessagesForRestore sends when one patch is put back over another: a SysEx parameter
 * change for each patch byte that differs, or one whole-patch dump when more than four bytes
 * differ or a dump is asked for, and a control change to the controller for each parameter row
 * that changed. Patches are built from plain per-row values, so each case names only the rows it
 * sets.
 */
#include "history/restore_messages.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using Bytes = std::vector<uint8_t>;

// Each pair is a row index and its plain value, shifted into the row's place in the packed patch;
// rows not named stay zero.
PatchBytes Values(std::initializer_list<std::pair<int, int32_t>> rowValues) {
    std::array<int32_t, kParamCount> values{};
    for (const auto& [row, plain] : rowValues)
        values[row] = plain << kParamRows[row].shift;
    return PatchOfValues(values);
}

TEST(MessagesForRestore, OneRowIsOneParameterChangeAndOneControlChange) {
    const RestoreMessages m = MessagesForRestore(Values({{6, 40}}), Values({{6, 7}}));
    EXPECT_EQ(m.synth, (std::vector<Bytes>{{0xF0, 0x42, 0x30, 0x04, 0x41, 0x05, 0x07, 0xF7}}));
    EXPECT_EQ(m.controller, (std::vector<ControlChange>{{0xB0, 37, 7}}));
}

TEST(MessagesForRestore, ASharedByteCarriesBothRowsButOnlyTheChangedRowGoesToTheController) {
    // "Assign Mode" Unison and "Bend Osc" 7 share patch byte 0; only Bend Osc changes.
    const RestoreMessages m =
        MessagesForRestore(Values({{0, 2}, {1, 3}}), Values({{0, 2}, {1, 7}}));
    // 0x27 carries the bits of both rows that share byte 0, not only Bend Osc's 7.
    EXPECT_EQ(m.synth, (std::vector<Bytes>{{0xF0, 0x42, 0x30, 0x04, 0x41, 0x00, 0x27, 0xF7}}));
    EXPECT_EQ(m.controller, (std::vector<ControlChange>{{0xB0, 44, 7}}));
}

TEST(MessagesForRestore, UpToFourBytesGoAsChangesInByteOrderMoreAsOneDump) {
    const PatchBytes from = Values({});
    // Rows 6, 7, 2 and 31 land in bytes 5, 6, 1 and 0x18, so the synth messages below come sorted
    // by byte index (1, 5, 6, 0x18), not in the order the rows are listed.
    const PatchBytes four = Values({{6, 1}, {7, 2}, {2, 3}, {31, 5}});
    const RestoreMessages changes = MessagesForRestore(from, four);
    EXPECT_EQ(changes.synth,
              (std::vector<Bytes>{{0xF0, 0x42, 0x30, 0x04, 0x41, 0x01, 0x03, 0xF7},
                                  {0xF0, 0x42, 0x30, 0x04, 0x41, 0x05, 0x01, 0xF7},
                                  {0xF0, 0x42, 0x30, 0x04, 0x41, 0x06, 0x02, 0xF7},
                                  {0xF0, 0x42, 0x30, 0x04, 0x41, 0x18, 0x28, 0xF7}}));
    EXPECT_EQ(changes.controller, (std::vector<ControlChange>{
                                      {0xB0, 40, 3}, {0xB0, 37, 1}, {0xB0, 38, 2}, {0xB0, 24, 5}}));

    // Row 34 adds a fifth changed byte, which tips the synthesizer side into a single dump, while
    // the controller still gets one control change per changed row.
    const PatchBytes five = Values({{6, 1}, {7, 2}, {2, 3}, {31, 5}, {34, 6}});
    const RestoreMessages dump = MessagesForRestore(from, five);
    ASSERT_EQ(dump.synth.size(), 1u);
    EXPECT_EQ(dump.synth[0], PatchDumpMessage(five));
    EXPECT_EQ(dump.controller.size(), 5u);
}

TEST(MessagesForRestore, AWholePatchIsOneDumpWithEveryChangedRowForTheController) {
    std::array<int32_t, kParamCount> values{};
    for (int row = 0; row < kParamCount; ++row)
        values[row] = kParamRows[row].maxValue << kParamRows[row].shift;
    const PatchBytes full = PatchOfValues(values);
    // Every row at its maximum, restored over an all-zero patch, so every row changed.
    const RestoreMessages m = MessagesForRestore(Values({}), full);
    Bytes dump = {0xF0, 0x42, 0x30, 0x04, 0x40};
    const uint8_t data[kPatchByteCount] = {0x2C, 0x1F, 0x1F, 0x1F, 0x1F, 0x3F, 0x1F, 0x1F, 0x1F,
                                           0x1F, 0x1F, 0x1F, 0x1F, 0x1F, 0x1F, 0x1F, 0x1F, 0x1F,
                                           0x3F, 0x5F, 0x5F, 0x5F, 0x3F, 0x3F, 0x3F, 0x26};
    dump.insert(dump.end(), std::begin(data), std::end(data));
    dump.push_back(0xF7);
    EXPECT_EQ(m.synth, std::vector<Bytes>{dump});
    ASSERT_EQ(m.controller.size(), static_cast<std::size_t>(kParamCount));
    for (int row = 0; row < kParamCount; ++row)
        EXPECT_EQ(m.controller[row],
                  (ControlChange{0xB0, static_cast<uint8_t>(kParamRows[row].bcrController),
                                 static_cast<uint8_t>(kParamRows[row].maxValue)}))
            << kParamRows[row].caption;
}

TEST(MessagesForRestore, AComparisonSendsTheDumpEvenForOneByteAndNothingForNoChange) {
    const PatchBytes a = Values({{6, 40}});
    // RestoreBy::Dump sends a dump even though only one byte differs.
    const RestoreMessages one = MessagesForRestore(Values({}), a, RestoreBy::Dump);
    EXPECT_EQ(one.synth, std::vector<Bytes>{PatchDumpMessage(a)});
    const RestoreMessages none = MessagesForRestore(a, a);
    EXPECT_TRUE(none.synth.empty());
    EXPECT_TRUE(none.controller.empty());
}

} // namespace
