// What a patch costs to put into the synthesizer: a parameter change per byte that
// differs, each carrying the whole byte with the bits no row holds kept as held.
#include "synth/load_plan.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

HeldPatch Known(const PatchBytes& bytes) {
    HeldPatch held;
    held.bytes = bytes;
    held.known.set();
    return held;
}

// (byte, value) of each message, in order.
std::vector<std::pair<int, int>> Changes(const std::vector<ParamChangeMsg>& plan) {
    std::vector<std::pair<int, int>> changes;
    for (const ParamChangeMsg& message : plan) {
        EXPECT_EQ(Bytes(message.begin(), message.begin() + 5),
                  (Bytes{0xF0, 0x42, 0x30, 0x04, 0x41}));
        EXPECT_EQ(message[7], 0xF7);
        changes.emplace_back(message[5], message[6]);
    }
    return changes;
}

TEST(LoadPlan, SendsEachDifferingByteWholeKeepingTheBitsNoRowHolds) {
    PatchBytes base{};
    base[1] = 0x60 | 10; // an expansion's wave bank in bits 6-5, Portamento 10
    base[2] = 0x40 | 20; // bit 6 likewise, Osc1 Level 20
    base[21] = 0x40 | 3; // "Full", MG Delay 3
    struct Case {
        const char* what;
        std::vector<std::pair<int, uint8_t>> wanted; // bytes of the wanted patch over base's rows
        std::vector<std::pair<int, int>> changes;
    };
    const Case cases[] = {
        {"nothing differs", {}, {}},
        {"one byte", {{5, 40}}, {{5, 40}}},
        {"several, in byte order",
         {{25, 0x26}, {5, 40}, {0, 0x27}},
         {{0, 0x27}, {5, 40}, {25, 0x26}}},
        {"unowned bits kept as held", {{1, 11}, {2, 21}}, {{1, 0x60 | 11}, {2, 0x40 | 21}}},
        {"wanted's own unowned bits do not count", {{1, 0x20 | 10}}, {}},
        {"one of two rows of a packed byte", {{21, 0x40 | 11}}, {{21, 0x40 | 11}}},
        {"the other row of it", {{21, 0x20 | 3}}, {{21, 0x20 | 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PatchBytes wanted = base;
        for (int byte : {1, 2})
            wanted[byte] &= kRowBits[byte]; // the rows make no unowned bits
        for (const auto& [byte, value] : c.wanted)
            wanted[byte] = value;
        const HeldPatch held = Known(base);
        EXPECT_EQ(Changes(LoadPlan(held, wanted)), c.changes);
        // What the load leaves in the edit buffer is what the plan sends over held.
        PatchBytes after = held.bytes;
        for (const auto& [byte, value] : Changes(LoadPlan(held, wanted)))
            after[byte] = static_cast<uint8_t>(value);
        EXPECT_EQ(LoadedPatch(held, wanted), after);
    }
}

// A stored patch carries its own bits where no row holds them: an expansion's wave bank
// of the instrument it came from, or none.
TEST(LoadPlan, AStoredPatchIsLoadedWhole) {
    PatchBytes held{};
    held[1] = 0x60 | 10;
    held[5] = 40;
    PatchBytes stored = held;
    stored[1] = 0x20 | 10; // another wave bank, the same Portamento
    stored[2] = 0x40;
    EXPECT_EQ(Changes(LoadPlan(Known(held), stored, 0, OtherBits::Wanted)),
              (std::vector<std::pair<int, int>>{{1, 0x20 | 10}, {2, 0x40}}));
    EXPECT_EQ(LoadedPatch(Known(held), stored, OtherBits::Wanted), stored);
    // The rows' patch of the same sound has no bits of its own: nothing to send.
    EXPECT_TRUE(LoadPlan(Known(held), PatchBytes{0, 10, 0, 0, 0, 40}).empty());
}

TEST(LoadPlan, BytesNotKnownAreSentAsWanted) {
    PatchBytes wanted{};
    wanted[1] = 0x20 | 4;
    wanted[5] = 63;
    const std::vector<std::pair<int, int>> all = Changes(LoadPlan(HeldPatch{}, wanted));
    ASSERT_EQ(all.size(), std::size_t(kPatchByteCount));
    for (int byte = 0; byte < kPatchByteCount; ++byte)
        EXPECT_EQ(all[byte], std::make_pair(byte, int(wanted[byte])));

    HeldPatch partly = Known(wanted);
    partly.known.reset(7);
    EXPECT_EQ(Changes(LoadPlan(partly, wanted)), (std::vector<std::pair<int, int>>{{7, 0}}));
}

TEST(LoadPlan, TheChannelIsTheSynthesizers) {
    const std::vector<ParamChangeMsg> plan = LoadPlan(HeldPatch{}, PatchBytes{}, 4);
    ASSERT_FALSE(plan.empty());
    EXPECT_EQ(plan.front()[2], 0x34);
}

TEST(LoadPlan, FirstDifference) {
    PatchBytes a{}, b{};
    EXPECT_EQ(FirstDifference(a, b), -1);
    b[25] = 1;
    b[9] = 2;
    EXPECT_EQ(FirstDifference(a, b), 9);
}

} // namespace
