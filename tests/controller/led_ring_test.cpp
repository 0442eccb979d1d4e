#include "controller/led_ring.h"
#include "synth/param_rows.h"

#include <gtest/gtest.h>

#include <bit>
#include <string_view>

namespace {

TEST(LedRing, OneDotLightsTheLedAtTheValuesPlace) {
    struct Case {
        const char* what;
        int value, low, high;
        int led;
    };
    const Case cases[] = {
        {"low end", 0, 0, 63, 0},
        {"high end", 63, 0, 63, 12},
        {"middle of 0..31 rounds to the nearer LED", 16, 0, 31, 6},
        {"0..3 spreads over the arc", 1, 0, 3, 4},
        {"0..3 second step", 2, 0, 3, 8},
        {"range not starting at zero", 10, 10, 20, 0},
        {"below the range lights the low end", -5, 0, 31, 0},
        {"above the range lights the high end", 200, 0, 31, 12},
        {"an empty range lights the low end", 3, 4, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(OneDotRing(c.value, c.low, c.high), 1u << c.led);
    }
}

// Every value of a named row lights an LED of its own, rising with the value: the eight
// waveforms of Osc1 Wave can be told apart on the ring alone.
TEST(LedRing, EveryValueOfTheWaveRowHasItsOwnLed) {
    const ParamRow* wave = nullptr;
    for (const ParamRow& row : kParamRows)
        if (std::string_view(row.caption) == "Osc1 Wave")
            wave = &row;
    ASSERT_NE(wave, nullptr);
    ASSERT_EQ(wave->maxValue, 7);
    int before = -1;
    for (int v = 0; v <= wave->maxValue; ++v) {
        const int led = std::countr_zero(OneDotRing(v, 0, wave->maxValue));
        EXPECT_GT(led, before) << "value " << v;
        before = led;
    }
    EXPECT_EQ(before, kRingLeds - 1);
}

// The set-up file's buttons: on/off rows have value1 1 and value2 0; rows of three values
// count up to value1 = max from value2 = 0, so the middle value leaves the light off.
TEST(LedRing, AButtonLightsNearerItsOnValue) {
    EXPECT_FALSE(ButtonLit(0, 1, 0));
    EXPECT_TRUE(ButtonLit(1, 1, 0));
    EXPECT_FALSE(ButtonLit(0, 2, 0));
    EXPECT_FALSE(ButtonLit(1, 2, 0));
    EXPECT_TRUE(ButtonLit(2, 2, 0));
    EXPECT_TRUE(ButtonLit(127, 1, 0));
}

} // namespace
