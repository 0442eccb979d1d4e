/*
 * Checks how SplitSetupFile cuts a set-up file's bytes into position and length pairs. Each 0xF7
 * closes a message that starts at the latest 0xF0, or at byte 0 when no 0xF0 has come, and the
 * whole file is refused when a message is longer than 65535 bytes.
 */
#include "controller/setup_file_split.h"
#include "support/error_of.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using Messages = std::vector<SetupMessage>;

TEST(SplitSetupFile, CutsFromTheLatestF0ThroughEachF7) {
    struct Case {
        const char* what;
        Bytes file;
        Messages messages; // position, length
    };
    const Case cases[] = {
        {"three messages", {0xF0, 1, 0xF7, 0xF0, 2, 0xF7, 0xF0, 3, 0xF7}, {{0, 3}, {3, 3}, {6, 3}}},
        {"bytes outside messages skipped",
         {0x11, 0x22, 0xF0, 1, 0xF7, 0x33, 0xF0, 2, 0xF7, 0x44},
         {{2, 3}, {6, 3}}},
        {"a second F0 starts afresh", {0xF0, 1, 0xF0, 2, 0xF7}, {{2, 3}}},
        {"an F7 before any F0 sends from the first byte",
         {1, 2, 0xF7, 0xF0, 3, 0xF7},
         {{0, 3}, {3, 3}}},
        {"no F0 at all", {1, 2, 3, 0xF7}, {{0, 4}}},
        {"an F7 after an F7 sends again from the same F0",
         {0xF0, 1, 0xF7, 2, 0xF7},
         {{0, 3}, {0, 5}}},
        {"an unfinished last message is not sent", {0xF0, 1, 0xF7, 0xF0, 2}, {{0, 3}}},
        {"no F7", {0xF0, 1, 2}, {}},
        {"empty", {}, {}},
    };
    // Each case compares the whole list, so a missing, extra or misplaced message fails it, and
    // c.what names the case in the failure.
    for (const Case& c : cases)
        EXPECT_EQ(SplitSetupFile(c.file), c.messages) << c.what;
}

// A file whose second message has the given length.
Bytes WithSecondMessageOf(std::size_t length) {
    Bytes file = {0xF0, 1, 0xF7, 0xF0};
    // The second message starts at the F0 at index 3, and the 0x55 padding is neither F0 nor F7,
    // so it opens and closes nothing; with the F7 the message is length bytes long (for 65536 the
    // file is 65539 bytes and the message spans indexes 3 through 65538); a length below 2 would
    // cut off the F0 itself.
    file.resize(3 + length - 1, 0x55);
    file.push_back(0xF7);
    return file;
}

TEST(SplitSetupFile, RefusesTheFileWhenAMessageExceedsSixteenBits) {
    // 65535 is the largest length taken and 65536 the smallest refused; the error counts messages
    // from 1 but bytes from 0.
    EXPECT_EQ(SplitSetupFile(WithSecondMessageOf(65535)), (Messages{{0, 3}, {3, 65535}}));
    EXPECT_EQ(ErrorOf<ESetupFileError>([] { SplitSetupFile(WithSecondMessageOf(65536)); }),
              "Message 2 of the set-up file Quorvin.SYX, at byte 3, is 65536 bytes long; the "
              "controller output takes at most 65535 bytes a message. Nothing was sent.");
}

} // namespace
