// What a number typed into a value label's field becomes: within the range itself, past
// it the nearest end, however many digits; no whole number sets nothing.
#include "screen_edit/typed_value.h"

#include <gtest/gtest.h>

namespace {

TEST(TypedValue, PastTheRangeIsItsNearestEndAndNoNumberIsNothing) {
    struct Case {
        const char* text;
        std::optional<int32_t> value;
    };
    const Case cases[] = {
        {"40", 40},
        {"63", 63},
        {"64", 63},
        {"99", 63},
        {"99999999999999999999", 63}, // past any integer type
        {"007", 7},
        {"0", 0},
        {"-7", 0},
        {"-0", 0},
        {"+12", 12},
        {" 12 ", 12},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"-", std::nullopt},
        {"1 2", std::nullopt},
        {"12a", std::nullopt},
        {"--1", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TypedValue(c.text, 63), c.value) << "'" << c.text << "'";
}

} // namespace
