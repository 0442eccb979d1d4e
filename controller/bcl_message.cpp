/*
 * Builds the BCR2000's programming-language SysEx messages. BclMessage wraps one text line in the
 * header, a 14-bit index and the closing F7, and BclFile joins one such message per line,
 * numbering each line by its position.
 */
#include "controller/bcl_message.h"

#include <stdexcept>

std::vector<uint8_t> BclMessage(int index, std::string_view text) {
    if (index < 0 || index > kBclMaxIndex)
        throw std::invalid_argument("BCL line index " + std::to_string(index) +
                                    " is outside 0..16383");
    // The index goes out as two 7-bit data bytes, high part first: index 300 gives 300 >> 7 = 2
    // and 300 & 0x7F = 44.
    std::vector<uint8_t> message = {0xF0,
                                    0x00, // Behringer's manufacturer id
                                    0x20,
                                    0x32,
                                    kBclAnyDevice,
                                    kBclModelBcr2000,
                                    0x20, // a BCL line
                                    static_cast<uint8_t>(index >> 7),
                                    static_cast<uint8_t>(index & 0x7F)};
    for (const char c : text) {
        // Keeping the text to 0x20..0x7E keeps every data byte below 0x80, so no text byte can be
        // taken for F7 or any other status byte.
        if (c < 0x20 || c > 0x7E)
            throw std::invalid_argument("BCL line " + std::to_string(index) +
                                        " holds a byte that is not printable ASCII");
        message.push_back(static_cast<uint8_t>(c));
    }
    message.push_back(0xF7);
    return message;
}

std::vector<uint8_t> BclFile(const std::vector<std::string>& lines) {
    std::vector<uint8_t> file;
    // The lines are numbered by position, so a throw on any line (a bad byte, or more than 16384
    // lines) stops the whole file.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::vector<uint8_t> message = BclMessage(static_cast<int>(i), lines[i]);
        file.insert(file.end(), message.begin(), message.end());
    }
    return file;
}
