#pragma once
// What a number typed into a value label's field becomes. A whole number past the
// row's range is its nearest end, never another number made of fewer of its digits;
// text that is no whole number sets nothing.
#include <cstdint>
#include <optional>
#include <string_view>

// The value for text typed into a row whose range is 0 to maxValue: optional blanks
// around an optional sign and decimal digits, clamped to the range however many digits
// there are; nothing for empty text or text that is no whole number.
std::optional<int32_t> TypedValue(std::string_view text, int32_t maxValue);
