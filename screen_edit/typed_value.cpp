/*
 * Parses a typed value into 0 to maxValue, or nothing when the text is not a whole number.
 */
#include "screen_edit/typed_value.h"

#include <algorithm>

std::optional<int32_t> TypedValue(std::string_view text, int32_t maxValue) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // A lone sign, or blanks only, sets nothing.
    if (text.empty())
        return std::nullopt;
    // Counted only up to the top of the range: a long run of digits cannot overflow.
    int32_t magnitude = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        // With maxValue 63, typing 99 gives 9, then 64 instead of 99, then 63.
        magnitude = std::min(magnitude * 10 + (c - '0'), maxValue + 1);
    }
    // Any negative number, even -99, is the bottom of the range.
    return negative ? 0 : std::min(magnitude, maxValue);
}
