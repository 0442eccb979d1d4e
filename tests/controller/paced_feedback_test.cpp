// A whole patch's controller messages spaced on a timer, a patch that comes while another
// is going, and single rows among them.
#include "controller/paced_feedback.h"

#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace {

using Rows = std::bitset<kParamCount>;

struct Sent {
    int row;
    int value;
    int64_t atUs;
};

// The pacer on a clock of its own: the timer runs out when the test lets time pass.
class PacedFeedbackTest : public testing::Test {
protected:
    int64_t nowUs = 5'000'000;
    std::optional<int64_t> timerUs;
    std::array<int, kParamCount> values{};
    std::vector<Sent> sent;
    bool open = true;
    PacedFeedback pace{[this] { return nowUs; },
                       [this](int64_t delayUs) {
                           ASSERT_GT(delayUs, 0);
                           timerUs = nowUs + delayUs;
                       },
                       [this](int row) {
                           sent.push_back({row, values[static_cast<std::size_t>(row)], nowUs});
                       },
                       [this] { return open; }};

    // Time passes until untilUs, the timer running out as often as it is set.
    void RunUntil(int64_t untilUs) {
        while (timerUs && *timerUs <= untilUs) {
            nowUs = *timerUs;
            timerUs.reset();
            pace.Due();
        }
        nowUs = std::max(nowUs, untilUs);
    }

    void Change(const std::vector<int>& rows, int value, bool wholePatch) {
        Rows set;
        for (int row : rows) {
            values[static_cast<std::size_t>(row)] = value;
            set.set(static_cast<std::size_t>(row));
        }
        pace.Add(set, wholePatch);
    }
    static std::vector<int> AllRows() {
        std::vector<int> rows;
        for (int row = 0; row < kParamCount; ++row)
            rows.push_back(row);
        return rows;
    }
    std::vector<int> SentRows() const {
        std::vector<int> rows;
        for (const Sent& s : sent)
            rows.push_back(s.row);
        return rows;
    }
    // What the controller shows in the end: each row's last value sent.
    std::array<int, kParamCount> Shown() const {
        std::array<int, kParamCount> shown{};
        for (const Sent& s : sent)
            shown[static_cast<std::size_t>(s.row)] = s.value;
        return shown;
    }
};

TEST_F(PacedFeedbackTest, AWholePatchGoesOneMessageAMillisecondWithoutHoldingTheCaller) {
    Change(AllRows(), 7, true);
    // The first at once; the rest wait for the timer.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(pace.Waiting());
    while (timerUs)
        RunUntil(*timerUs);
    EXPECT_FALSE(pace.Waiting());
    EXPECT_EQ(SentRows(), AllRows());
    for (std::size_t i = 1; i < sent.size(); ++i)
        EXPECT_GE(sent[i].atUs - sent[i - 1].atUs, PacedFeedback::kGapUs) << i;
    EXPECT_EQ(sent.back().atUs - sent.front().atUs, (kParamCount - 1) * PacedFeedback::kGapUs);

    // Once the line is empty, the next patch starts at once.
    nowUs += 300;
    Change({4, 5}, 8, true);
    ASSERT_EQ(sent.size(), std::size_t(kParamCount) + 1);
    EXPECT_EQ(sent.back().row, 4);
    EXPECT_EQ(sent.back().atUs, nowUs);
    RunUntil(nowUs + 5'000);
    EXPECT_EQ(sent.back().row, 5);
    EXPECT_EQ(sent.back().atUs, sent[sent.size() - 2].atUs + PacedFeedback::kGapUs);
}

TEST_F(PacedFeedbackTest, WhatComesWhileAPatchGoesEndsOnTheLatestValuesInOrder) {
    struct Case {
        const char* name;
        std::vector<int> rows; // changed after ten messages of the first patch
        bool wholePatch;
        std::vector<int> after; // the rows sent after the first patch's 35
    };
    const Case cases[] = {
        {"a second patch", {3, 20, 30}, true, {3}},
        {"a single row already sent", {2}, false, {2}},
        {"a single row still waiting", {25}, false, {}},
        {"a whole patch again", AllRows(), true, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunUntil(nowUs + 1'000'000);
        sent.clear();
        Change(AllRows(), 1, true);
        RunUntil(nowUs + 9 * PacedFeedback::kGapUs);
        ASSERT_EQ(sent.size(), 10u);
        Change(c.rows, 2, c.wholePatch);
        RunUntil(nowUs + 1'000'000);

        std::vector<int> expected = AllRows();
        expected.insert(expected.end(), c.after.begin(), c.after.end());
        EXPECT_EQ(SentRows(), expected);
        EXPECT_EQ(Shown(), values);
        for (std::size_t i = 1; i < sent.size(); ++i)
            EXPECT_GE(sent[i].atUs - sent[i - 1].atUs, PacedFeedback::kGapUs) << i;
    }
}

// The port closed while a patch goes: what waits stays in line, and goes on, in its place,
// with the patch that comes once it is open again.
TEST_F(PacedFeedbackTest, ALineWaitsWhileThePortIsClosedAndGoesOnWithTheNextPatch) {
    Change(AllRows(), 1, true);
    RunUntil(nowUs + 4 * PacedFeedback::kGapUs);
    ASSERT_EQ(sent.size(), 5u);
    open = false;
    RunUntil(nowUs + 1'000'000);
    EXPECT_EQ(sent.size(), 5u);
    EXPECT_TRUE(pace.Waiting());
    EXPECT_FALSE(timerUs) << "no timer runs while the port is closed";
    open = true;
    Change(AllRows(), 2, true);
    RunUntil(nowUs + 1'000'000);
    std::vector<int> expected = AllRows();
    expected.insert(expected.end(), {0, 1, 2, 3, 4});
    EXPECT_EQ(SentRows(), expected);
    EXPECT_EQ(Shown(), values);
}

TEST_F(PacedFeedbackTest, ASingleRowGoesAtOnceWhenNothingWaits) {
    Change({6}, 3, false);
    Change({6}, 4, false);
    Change({7}, 5, false);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(SentRows(), (std::vector<int>{6, 6, 7}));
    EXPECT_EQ(sent.back().value, 5);
    EXPECT_FALSE(timerUs);
    // Not spaced: a whole patch right after goes at once.
    Change({1, 2}, 6, true);
    EXPECT_EQ(sent.size(), 4u);
}

} // namespace
