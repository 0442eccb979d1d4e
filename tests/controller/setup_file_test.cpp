// The shipped set-up file as bytes: its messages, and the committed copy kept in step
// with the parameter table.
#include "controller/bcl_message.h"
#include "controller/setup_file_generator.h"
#include "controller/setup_file_split.h"
#include "support/tree_paths.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Text(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST(BclMessage, CarriesTheLineForAnyDeviceIdOfTheBcr2000) {
    EXPECT_EQ(
        BclMessage(0, "$rev R1"),
        Concat({{0xF0, 0x00, 0x20, 0x32, 0x7F, 0x15, 0x20, 0x00, 0x00}, Text("$rev R1"), {0xF7}}));
    // The index in two seven-bit halves, high first.
    EXPECT_EQ(BclMessage(200, "").at(7), 0x01);
    EXPECT_EQ(BclMessage(200, "").at(8), 0x48);
    EXPECT_EQ(BclMessage(16383, "").at(7), 0x7F);
}

TEST(BclMessage, RefusesWhatTheControllerCannotTake) {
    EXPECT_THROW(BclMessage(-1, ""), std::invalid_argument);
    EXPECT_THROW(BclMessage(16384, ""), std::invalid_argument);
    EXPECT_THROW(BclMessage(1, "two\nlines"), std::invalid_argument);
    EXPECT_THROW(BclMessage(1, "\xF7"), std::invalid_argument);
}

TEST(SetupFile, IsOneMessageALineWithConsecutiveIndexes) {
    const std::vector<std::string> lines = SetupFileLines();
    const Bytes file = SetupFileBytes();
    const std::vector<SetupMessage> messages = SplitSetupFile(file);
    ASSERT_EQ(messages.size(), lines.size());
    std::size_t next = 0;
    for (std::size_t i = 0; i < messages.size(); ++i) {
        EXPECT_EQ(messages[i].position, next) << "nothing between messages";
        EXPECT_EQ(Bytes(file.begin() + messages[i].position,
                        file.begin() + messages[i].position + messages[i].length),
                  BclMessage(static_cast<int>(i), lines[i]));
        next = messages[i].position + messages[i].length;
    }
    EXPECT_EQ(next, file.size());
    EXPECT_EQ(lines.front(), "$rev R1");
    EXPECT_EQ(lines.back(), "$end");
    for (const std::string& line : lines)
        EXPECT_NE(line.rfind("$store", 0), 0u) << "the file stores no preset: " << line;
}

TEST(SetupFile, CommittedCopyIsTheGeneratorsOutput) {
    std::ifstream in(SourcePath("assets/Quorvin.SYX"), std::ios::binary);
    ASSERT_TRUE(in) << "assets/Quorvin.SYX is missing";
    const Bytes committed{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_TRUE(committed == SetupFileBytes())
        << "assets/Quorvin.SYX is stale: the build wrote the new one to "
        << BinaryPath("Quorvin.SYX") << "; copy it over the committed file";
}

} // namespace
