/*
 * Recognizes the two instruments' identity replies by their fixed bytes and length. The BCR2000's
 * reply also yields its device number and the text it gives as its version.
 */
#include "instrument_finder/identity.h"

#include <algorithm>

bool IsDw6000Id(std::span<const uint8_t> message) {
    return message.size() == 5 && message[0] == 0xF0 && message[1] == 0x42 &&
           (message[2] & 0xF0) == 0x30 && message[3] == 0x04 && message[4] == 0xF7;
}

std::optional<Bcr2000Id> ReadBcr2000Id(std::span<const uint8_t> message) {
    constexpr std::size_t kTextAt = 7;
    // At least one byte must follow the header, so an eight-byte reply passes with empty text.
    if (message.size() < kTextAt + 1 || message[0] != 0xF0 || message[1] != 0x00 ||
        message[2] != 0x20 || message[3] != 0x32 || message[4] > 0x0F || message[5] != 0x15 ||
        message[6] != 0x02 || message.back() != 0xF7)
        return std::nullopt;
    const auto text = message.subspan(kTextAt, message.size() - kTextAt - 1);
    // A single byte outside printable ASCII rejects the whole reply rather than cutting the text
    // short.
    if (!std::all_of(text.begin(), text.end(), [](uint8_t c) { return c >= 0x20 && c < 0x7F; }))
        return std::nullopt;
    return Bcr2000Id{message[4], std::string(text.begin(), text.end())};
}
