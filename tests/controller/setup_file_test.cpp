// The shipped set-up file as bytes: its messages, and the committed copy kept in step
// with the parameter table.
#include "controller/bcl_message.h"
#include "controller/setup_file_generator.h"
#include "controller/setup_file_split.h"
#include "support/tree_paths.h"
#include "synth/param_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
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

// The forms of line real units are known to take, each with the line of the controller's
// reference it relies on: the worked preset, or the rule for that token. Every line the
// generator writes has one of them; a form no preset file shown working on a real unit
// uses (such as the word "off" for a button's value2) has none.
TEST(SetupFile, EveryLineHasAFormRealUnitsAreKnownToTake) {
    const std::string number = "([0-9]|[1-9][0-9]|1[01][0-9]|12[0-7])"; // 0-127
    const std::string channel = "([1-9]|1[0-6])";
    const std::string cc = "  \\.easypar CC " + channel + " " + number + " ";
    struct Form {
        std::string pattern;
        const char* reference;
    };
    const Form forms[] = {
        {"\\$rev R1", "`$rev R1` opens a BCR2000 block (`F1` is the BCF2000)"},
        {"\\$preset", "A preset, line by line: … `$preset`"},
        {"  \\.name '[ -&(-~]{1,24}'", "`.name 'up to 24 characters'`"},
        {"  \\.(snapshot|request) off", "`.snapshot off` / `.request off`"},
        {"  \\.egroups [1-4]", "`.egroups 4`; 4 groups share the 8 knobs"},
        {"  \\.fkeys on", "`.fkeys on`"},
        {"  \\.lock off", "`.lock off`"},
        {"  \\.init", "`.init` clears the edit buffer and comes last in `$preset`"},
        {"\\$encoder ([1-9]|[1-4][0-9]|5[0-6])", "`$encoder` 1–8 (group 1), … encoder row 3 49–56"},
        {cc + "0 " + number + " absolute",
         "Encoder `.easypar CC <channel 1-16> <controller> <min> <max> <mode>`; "
         "`.easypar CC 1 37 0 63 absolute`"},
        {"  \\.showvalue (on|off)", "`.showvalue on`"},
        {"  \\.mode 1dot", "on the lower rows `1dot` is the safe choice; `.mode 1dot`"},
        {"  \\.resolution [0-9]+ [0-9]+ [0-9]+ [0-9]+",
         "`.resolution` gives steps per turn at four turning speeds (slow first); "
         "`.resolution 96 96 96 96`"},
        {"  \\.default " + number, "`.default 0`"},
        {"\\$button ([1-9]|[1-5][0-9]|6[0-4])", "`$button` 33–40 … 41–48; `$button 33`"},
        {cc + number + " " + number + " toggleon",
         "`toggleon` latches (press: value1, press again: value2)"},
        {cc + number + " " + number + " toggleoff",
         "`toggleoff` is momentary (value1 while held, value2 on release) … every one writes a "
         "number there"},
        {cc + number + " 0 increment 1",
         "`.easypar CC 1 <cc> 2 0 increment 1` with `.default 2` cycles 0, 1, 2, 0, …"},
        {"\\$end", "A preset, line by line: … `$end`"},
    };
    for (const std::string& line : SetupFileLines()) {
        const auto form = std::find_if(std::begin(forms), std::end(forms), [&](const Form& f) {
            return std::regex_match(line, std::regex(f.pattern));
        });
        EXPECT_NE(form, std::end(forms)) << "no known form: \"" << line << "\"";
    }
}

// Every encoder of a parameter row, turned one position at a time from 0 at each of the
// four speeds, as the controller moves it: by positions × resolution / 96. A row of
// thirteen values or fewer steps through every value at every speed; every row moves
// within a turn and steps at most one value a position at the slowest speed.
TEST(SetupFile, NoSmallRowSkipsAValueAtAnySpeed) {
    constexpr int kPositions = 96;
    // The encoders' controller numbers, maxima and resolutions, as the file programs them.
    struct Encoder {
        int maxValue = -1;
        std::vector<int> resolutions;
    };
    std::map<int, Encoder> byController;
    int controller = -1;
    for (const std::string& line : SetupFileLines()) {
        std::istringstream words(line);
        std::string token;
        words >> token;
        if (token == "$encoder" || token == "$button")
            controller = -1;
        if (token == ".easypar" && line.ends_with(" absolute")) {
            std::string type;
            int channel = 0, low = 0, high = 0;
            words >> type >> channel >> controller >> low >> high;
            byController[controller].maxValue = high;
        } else if (token == ".resolution" && controller >= 0) {
            for (int r; words >> r;)
                byController[controller].resolutions.push_back(r);
        }
    }
    int rows = 0;
    for (const ParamRow& row : kParamRows) {
        if (std::string(row.label).rfind("lEnc", 0) != 0)
            continue;
        ++rows;
        const Encoder& encoder = byController[row.bcrController];
        ASSERT_EQ(encoder.maxValue, row.maxValue) << row.caption;
        ASSERT_EQ(encoder.resolutions.size(), 4u) << row.caption;
        for (int speed = 1; speed <= 4; ++speed) {
            const int resolution = encoder.resolutions[std::size_t(speed - 1)];
            int value = 0, largestStep = 0;
            for (int position = 1; position <= kPositions; ++position) {
                const int next = std::min(row.maxValue, position * resolution / kPositions);
                largestStep = std::max(largestStep, next - value);
                value = next;
            }
            SCOPED_TRACE(std::string(row.caption) + " (0-" + std::to_string(row.maxValue) +
                         ") at speed " + std::to_string(speed) + ", resolution " +
                         std::to_string(resolution));
            EXPECT_GE(value, 1) << "a turn does not move it";
            if (row.maxValue + 1 <= 13 || speed == 1) {
                EXPECT_EQ(largestStep, 1) << "a position skips a value";
            }
        }
    }
    EXPECT_EQ(rows, 28);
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
