/*
 * Cuts the set-up file's bytes into SysEx messages, then refuses the whole file if any message is
 * too long for the output port.
 */
#include "controller/setup_file_split.h"

#include <string>

std::vector<SetupMessage> SplitSetupFile(std::span<const uint8_t> file) {
    std::vector<SetupMessage> messages;
    std::size_t start = 0;
    for (std::size_t i = 0; i < file.size(); ++i) {
        // start is never reset after an 0xF7, so F0 01 F7 02 F7 gives messages {0,3} and {0,5}.
        if (file[i] == 0xF0)
            start = i;
        else if (file[i] == 0xF7)
            messages.push_back({start, i - start + 1});
    }
    // The check runs after the whole scan, so no message is returned from a file with any
    // oversized one.
    for (std::size_t k = 0; k < messages.size(); ++k)
        if (messages[k].length > kMaxSetupMessageLength)
            throw ESetupFileError(
                "Message " + std::to_string(k + 1) + " of the set-up file " + kSetupFileName +
                ", at byte " + std::to_string(messages[k].position) + ", is " +
                std::to_string(messages[k].length) +
                " bytes long; the controller output takes at most " +
                std::to_string(kMaxSetupMessageLength) + " bytes a message. Nothing was sent.");
    return messages;
}
