// The blend between two patches, and the pace of a travel's steps on the wire.
#include "session/morph.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

constexpr int kCutoffRow = 6;    // 0-63
constexpr int kResonanceRow = 7; // 0-31
constexpr int kIntervalRow = 33; // named, shares its byte with the detune
constexpr int kDetuneRow = 34;   // 0-6

// A patch with every row at `plain` of its own, clamped to the row's range.
PatchBytes AllAt(int32_t plain) {
    std::array<int32_t, kParamCount> values{};
    for (int row = 0; row < kParamCount; ++row) {
        const ParamRow& param = kParamRows[static_cast<std::size_t>(row)];
        // Clamped per row, so AllAt(99) gives cutoff 63, resonance 31 and detune 6; each value is
        // shifted into its bit position, where PlainOf shifts it back out.
        values[static_cast<std::size_t>(row)] = std::min(plain, param.maxValue) << param.shift;
    }
    return PatchOfValues(values);
}

int32_t PlainOf(const PatchBytes& patch, int row) {
    // RowValue leaves the row's bits in place within its byte, so the shift turns them into the
    // plain number.
    return RowValue(patch, row) >> kParamRows[static_cast<std::size_t>(row)].shift;
}

TEST(Blend, EndsAreThePatchesAndNamedRowsSwitchAtTheMiddle) {
    const PatchBytes a = AllAt(0);
    const PatchBytes b = AllAt(99);
    struct Case {
        int position;
        // Refers to a or b, which outlive the loop; positions up to 63 hold a's named values, 64
        // and beyond b's, out-of-range positions acting like the nearer end.
        const PatchBytes& named; // what every named row holds
    };
    for (const Case& c :
         {Case{0, a}, Case{63, a}, Case{64, b}, Case{kMorphLast, b}, Case{-5, a}, Case{500, b}}) {
        SCOPED_TRACE(c.position);
        const PatchBytes blend = Blend(a, b, c.position);
        for (int row = 0; row < kParamCount; ++row) {
            if (MorphsByName(row)) {
                EXPECT_EQ(PlainOf(blend, row), PlainOf(c.named, row)) << row;
            }
        }
    }
    // Whichever patch comes first, the end positions reproduce the end patches exactly.
    EXPECT_EQ(Blend(a, b, 0), a);
    EXPECT_EQ(Blend(a, b, kMorphLast), b);
    EXPECT_EQ(Blend(b, a, kMorphLast), a);
    // Either way, bytes shared by a numeric and a named row keep both apart.
    EXPECT_EQ(PlainOf(Blend(a, b, 63), kDetuneRow), 3);
    // The interval is named and 63 is before the switch, so it keeps a's 0 in the byte where the
    // detune rounded to 3.
    EXPECT_EQ(PlainOf(Blend(a, b, 63), kIntervalRow), 0);
}

TEST(Blend, NumericRowsRoundToTheNearestBothWays) {
    struct Case {
        int row;
        int32_t from;
        int32_t to;
        int position;
        int32_t expected;
    };
    // Resonance 0 to 31 at 64 is 15.62, giving 16, and 31 to 0 there gives 15: rounding goes to
    // the nearest value, not toward either end.
    const std::vector<Case> cases{
        {kCutoffRow, 0, 63, 1, 0},      // 0.496
        {kCutoffRow, 0, 63, 2, 1},      // 0.992
        {kResonanceRow, 0, 31, 63, 15}, // 15.38
        {kResonanceRow, 0, 31, 64, 16}, // 15.62
        {kResonanceRow, 31, 0, 64, 15}, // 31 - 15.62
        {kResonanceRow, 31, 0, 63, 16}, // 31 - 15.38
        {kResonanceRow, 10, 11, 63, 10}, {kResonanceRow, 10, 11, 64, 11},
        {kDetuneRow, 6, 0, 10, 6}, // 6 - 0.47
        {kDetuneRow, 6, 0, 11, 5}, // 6 - 0.52
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "row " << c.row << " " << c.from << "->" << c.to << " at " << c.position);
        PatchBytes a = AllAt(0);
        PatchBytes b = AllAt(0);
        // AllAt(0) leaves this row's bits at 0, so ORing sets exactly `from`; the byte's other
        // rows stay 0.
        a[kParamRows[c.row].dumpIndex] |= uint8_t(c.from << kParamRows[c.row].shift);
        b[kParamRows[c.row].dumpIndex] |= uint8_t(c.to << kParamRows[c.row].shift);
        EXPECT_EQ(PlainOf(Blend(a, b, c.position), c.row), c.expected);
    }
}

TEST(Blend, EqualEndsStayPutAndBitsNoRowHoldsAreDropped) {
    PatchBytes odd = AllAt(5);
    odd[1] |= 0x60; // a wave bank of an expansion, no row's bits
    PatchBytes rows = odd;
    // Masking with kRowBits gives the expected blend, since even equal ends lose the bits no row
    // holds.
    rows[1] &= kRowBits[1];
    for (int position : {0, 1, 63, 64, 126, kMorphLast})
        EXPECT_EQ(Blend(odd, odd, position), rows) << position;
}

// The encoder turned through every position, one event every `gapUs`; the wire carries
// each step's `messages` parameter changes. Returns the positions sent, in order, and when
// the last one went.
struct Played {
    std::vector<int> sent;
    int64_t lastSentUs = 0;
};

Played Play(const std::vector<int>& turn, int64_t gapUs, std::size_t messages) {
    MorphSteps steps;
    Played played;
    int64_t now = 0;
    std::optional<int64_t> timer;
    // Records each position and its time, and tells steps the wire is busy with `messages` changes
    // from now.
    const auto send = [&](int position) {
        played.sent.push_back(position);
        played.lastSentUs = now;
        steps.Sent(messages, now);
    };
    const auto runTimer = [&](int64_t until) {
        // Loops because each due send can arm a new due time, all up to `until`.
        while (timer && *timer <= until) {
            now = *timer;
            timer.reset();
            if (const auto due = steps.Due(now))
                send(*due);
            timer = steps.WaitingDue();
        }
    };
    int64_t eventUs = 0;
    for (int position : turn) {
        eventUs += gapUs;
        runTimer(eventUs);
        // Set after runTimer, which may have moved now to an earlier timer time.
        now = eventUs;
        if (const auto go = steps.Move(position, now))
            send(*go);
        // Re-armed after every event, since Move may have left a position waiting.
        timer = steps.WaitingDue();
    }
    // Drains whatever position still waits after the last event.
    runTimer(INT64_MAX);
    return played;
}

TEST(MorphSteps, AFastTurnIsMergedAndEndsOnTheLastPosition) {
    std::vector<int> upAndBack;
    for (int p = 0; p <= kMorphLast; ++p)
        upAndBack.push_back(p);
    for (int p = kMorphLast - 1; p >= 40; --p)
        upAndBack.push_back(p);
    struct Case {
        const char* name;
        std::vector<int> turn;
        int64_t gapUs;
        std::size_t messages;
    };
    const std::vector<Case> cases{
        {"slower than the wire: every step goes", upAndBack, 20'000, 3},
        {"a fast turn over a wire carrying 6 changes a step", upAndBack, 1'000, 6},
        {"every event at once", upAndBack, 0, 26},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Played played = Play(c.turn, c.gapUs, c.messages);
        ASSERT_FALSE(played.sent.empty());
        EXPECT_EQ(played.sent.back(), c.turn.back());
        // One step's time on the wire; the last position goes no later than one step after the
        // last event.
        const int64_t stepUs = int64_t(c.messages) * MorphSteps::kMessageUs;
        const int64_t lastEventUs = int64_t(c.turn.size()) * c.gapUs;
        EXPECT_LE(played.lastSentUs - lastEventUs, stepUs);
        // When events come no faster than the wire frees, nothing waits and every position goes in
        // order; otherwise waiting ones are merged.
        if (c.gapUs >= stepUs)
            EXPECT_EQ(played.sent, c.turn);
        else
            EXPECT_LT(played.sent.size(), c.turn.size());
    }
}

TEST(MorphSteps, OnlyTheNewestWaitingPositionGoesAndNoneBeforeTheWireIsFree) {
    MorphSteps steps;
    ASSERT_EQ(steps.Move(10, 0), 10);
    // Two messages keep the wire busy until 2 * kMessageUs, so the next moves wait.
    steps.Sent(2, 0);
    EXPECT_EQ(steps.Move(11, 1000), std::nullopt);
    // Replaces 11 as the waiting position; 11 never goes.
    EXPECT_EQ(steps.Move(12, 2000), std::nullopt);
    EXPECT_EQ(steps.WaitingDue(), 2 * MorphSteps::kMessageUs);
    EXPECT_EQ(steps.Due(5000), std::nullopt);
    EXPECT_EQ(steps.Due(2 * MorphSteps::kMessageUs), 12);
    // Once 12 went, nothing waits, so later Due calls return nothing.
    EXPECT_EQ(steps.Due(99'000), std::nullopt);
    EXPECT_EQ(steps.WaitingDue(), std::nullopt);
    // A move once the wire is free goes at once, even before the timer ran.
    steps.Sent(1, 10'000);
    // The wire is busy until 10'000 + kMessageUs, so 13 waits; at 20'000 it is free and 14 goes at
    // once, replacing 13.
    EXPECT_EQ(steps.Move(13, 11'000), std::nullopt);
    EXPECT_EQ(steps.Move(14, 20'000), 14);
    EXPECT_EQ(steps.Due(30'000), std::nullopt);
}

} // namespace
