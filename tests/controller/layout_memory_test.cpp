// The layout kept in a controller memory: the requests, the answers read, the set-up
// file that stores the layout, and what a survey of a simulated BCR2000 finds.
#include "controller/layout_memory.h"

#include "controller/bcl_message.h"
#include "controller/setup_file_generator.h"
#include "sim/bcr2000_sim.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// F0 00 20 32 <device> 15 21 00 <n> <name, 24 characters> F7
Bytes NameAnswer(uint8_t device, uint8_t n, std::string name) {
    // resize pads with blanks or cuts to exactly 24 characters, so every answer built here is 9
    // header bytes, 24 name bytes and F7, 34 in all.
    name.resize(24, ' ');
    // Byte 8 is the memory counted from 0; the parser reports it plus one, so n 0 reads as memory
    // 1, n 31 as 32, and n 32 is refused.
    Bytes m = {0xF0, 0x00, 0x20, 0x32, device, 0x15, 0x21, 0x00, n};
    m.insert(m.end(), name.begin(), name.end());
    m.push_back(0xF7);
    return m;
}

// The whole byte stream goes to the simulator in one call, and every message it answers with is
// returned.
MidiMessages Play(Bcr2000Sim& bcr, const Bytes& bytes) {
    return bcr.Receive(bytes.data(), bytes.size());
}

TEST(LayoutMemory, TheNameCarriesTheVersionAndTheRequestsAreTheReferencesBytes) {
    // The name must fit the 24-character field of a name answer.
    EXPECT_EQ(LayoutName(), "Quorvin DW-6000 v2");
    EXPECT_LE(LayoutName().size(), 24u);
    EXPECT_TRUE(IsAnyLayoutName("Quorvin DW-6000"));
    EXPECT_FALSE(IsAnyLayoutName("Quorvin"));
    EXPECT_EQ(PresetNamesRequest(), (Bytes{0xF0, 0x00, 0x20, 0x32, 0x7F, 0x15, 0x42, 0x7E, 0xF7}));
    EXPECT_EQ(EditBufferRequest(), (Bytes{0xF0, 0x00, 0x20, 0x32, 0x7F, 0x15, 0x40, 0x7F, 0xF7}));
    EXPECT_EQ(SelectPresetMessage(1),
              (Bytes{0xF0, 0x00, 0x20, 0x32, 0x7F, 0x15, 0x22, 0x00, 0xF7}));
    // Memories are numbered from 1 for the caller but sent counted from 0: memory 32 travels as
    // 31.
    EXPECT_EQ(SelectPresetMessage(32)[7], 31);
}

TEST(LayoutMemory, ReadsANameAnswerAndNothingElse) {
    struct Case {
        const char* what;
        Bytes message;
        std::optional<PresetNameAnswer> read;
    };
    Bytes unprintable = NameAnswer(0, 3, "abc");
    // Byte 10 lies inside the name, which starts at byte 9, so the name holds a control character.
    unprintable[10] = 0x01;
    Bytes short_ = NameAnswer(0, 3, "abc");
    // Erasing byte 20 leaves a 33-byte message whose name is one character short.
    short_.erase(short_.begin() + 20);
    const Case cases[] = {
        {"memory 1, blanks trimmed", NameAnswer(0, 0, " Lead 1 "), {{1, "Lead 1"}}},
        {"memory 32 of device 16", NameAnswer(15, 31, "x"), {{32, "x"}}},
        {"no memory 33", NameAnswer(0, 32, "x"), {}},
        {"a BCL line's answer",
         {0xF0, 0x00, 0x20, 0x32, 0x00, 0x15, 0x21, 0x00, 0x05, 0x00, 0xF7},
         {}},
        {"a byte short", short_, {}},
        {"not text", unprintable, {}},
        {"a BCF2000's",
         [] {
             Bytes m = NameAnswer(0, 0, "x");
             // Byte 5 is 0x15 in every other answer here; changing it must make the parser refuse
             // the message.
             m[5] = 0x14;
             return m;
         }(),
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<PresetNameAnswer> read = ParsePresetName(c.message);
        // If only one side has a value, ASSERT ends the case before the name comparison, which
        // would dereference an empty optional.
        ASSERT_EQ(read.has_value(), c.read.has_value());
        if (read) {
            EXPECT_EQ(read->memory, c.read->memory);
            EXPECT_EQ(read->name, c.read->name);
        }
    }
    // ParseBclLine reads the text back out of a BclMessage, and a name answer is not taken for a
    // line.
    EXPECT_EQ(ParseBclLine(BclMessage(300, "$end")), "$end");
    EXPECT_EQ(ParseBclLine(NameAnswer(0, 0, "x")), std::nullopt);
}

// The shipped file stores the layout where it is told, every line taken; a file that is
// not the layout, or does not end with "$end", is left as it is.
TEST(LayoutMemory, TheStoringFileIsTakenWholeAndStoresTheLayout) {
    // The shipped file is rewritten to store the layout in memory 7 and then played in full to a
    // fresh simulator.
    const std::optional<Bytes> file = SetupFileStoring(SetupFileBytes(), 7);
    ASSERT_TRUE(file);
    Bcr2000Sim bcr;
    const MidiMessages answers = Play(bcr, *file);
    ASSERT_EQ(answers.size(), SetupFileLines().size() + 1);
    for (const MidiMessage& answer : answers)
        EXPECT_EQ(answer[9], 0) << bcr.TakeLog().back();
    EXPECT_EQ(bcr.Stored(7).name, LayoutName());
    EXPECT_EQ(bcr.ActiveMemory(), 7);
    // A file naming another preset, a file with the layout's name but no $end, and an empty file
    // all come back as nullopt.
    EXPECT_EQ(SetupFileStoring(BclFile({"$rev R1", "$preset", "  .name 'Lead'", "$end"}), 7),
              std::nullopt);
    EXPECT_EQ(
        SetupFileStoring(BclFile({"$rev R1", "$preset", "  .name '" + LayoutName() + "'"}), 7),
        std::nullopt);
    EXPECT_EQ(SetupFileStoring(Bytes{}, 7), std::nullopt);
}

// A survey of a simulated controller, fed every answer to the two requests.
LayoutFinding Survey(Bcr2000Sim& bcr, int remembered, bool* complete = nullptr) {
    LayoutSurvey survey;
    // Both requests go to the same simulator, and every answer must be accepted by Received, or
    // the test fails there.
    for (const Bytes& request : {PresetNamesRequest(), EditBufferRequest()})
        for (const MidiMessage& answer : Play(bcr, request))
            EXPECT_TRUE(survey.Received(answer));
    if (complete != nullptr)
        *complete = survey.Complete();
    return survey.Finding(remembered);
}

TEST(LayoutMemory, ASurveyTellsWhetherTheLayoutPlaysIsStoredOrIsMissing) {
    struct Case {
        const char* what;
        BcrMemoryOptions options;
        std::function<void(Bcr2000Sim&)> make;
        int remembered;
        LayoutFinding found;
    };
    const auto store = [](int memory, const char* name = nullptr) {
        return [memory, name](Bcr2000Sim& bcr) {
            std::vector<std::string> lines = SetupFileLines();
            if (name != nullptr)
                lines[2] = std::string("  .name '") + name + "'";
            lines.insert(lines.end() - 1, "$store " + std::to_string(memory));
            Play(bcr, BclFile(lines));
        };
    };
    // The two setups run in order on the same simulator, so the second sees what the first left.
    const auto then = [](std::function<void(Bcr2000Sim&)> first,
                         std::function<void(Bcr2000Sim&)> second) {
        return [first, second](Bcr2000Sim& bcr) {
            first(bcr);
            second(bcr);
        };
    };
    const auto presetUp = [](Bcr2000Sim& bcr) { bcr.Press(64); };
    const auto sentOnly = [](Bcr2000Sim& bcr) { Play(bcr, SetupFileBytes()); };
    // When the layout is stored in both 9 and 4, remembered memory 9 is reported as Active even
    // though 4 was stored last. A layout under the name without the version counts as Missing.
    const Case cases[] = {
        {"factory-fresh", {}, [](Bcr2000Sim&) {}, 0, {LayoutFinding::Missing, 0}},
        {"sent, not stored", {}, sentOnly, 5, {LayoutFinding::Missing, 0}},
        {"stored and playing", {}, store(5), 0, {LayoutFinding::Active, 5}},
        {"stored, PRESET > pressed", {}, then(store(5), presetUp), 0, {LayoutFinding::Stored, 5}},
        {"stored, the edit buffer left unanswered",
         {.answersEditBuffer = false},
         store(5),
         0,
         {LayoutFinding::Stored, 5}},
        {"stored twice, the remembered one first",
         {},
         then(store(9), store(4)),
         9,
         {LayoutFinding::Active, 9}},
        {"an older editor's", {}, store(5, "Quorvin DW-6000"), 5, {LayoutFinding::Missing, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bcr2000Sim bcr(1, c.options);
        c.make(bcr);
        EXPECT_EQ(Survey(bcr, c.remembered), c.found);
    }
    // A survey that heard nothing reports NoAnswer with memory 0, whatever memory is remembered,
    // and a control change is not received as an answer.
    LayoutSurvey silent;
    EXPECT_EQ(silent.Finding(3), (LayoutFinding{LayoutFinding::NoAnswer, 0}));
    EXPECT_FALSE(silent.Received(std::vector<uint8_t>{0xB0, 0x01, 0x02}));
}

TEST(LayoutMemory, TheMemorySuggestedAndTheOnesThatHoldAnotherPreset) {
    LayoutSurvey::Names names;
    names.fill(std::string("Lead"));
    // With all names taken and nothing remembered (0), the last memory, 32, is suggested.
    EXPECT_EQ(SuggestedMemory(names, 0), 32) << "every memory taken";
    names[11] = "";
    // Names are indexed from 0 and memories from 1, so an empty names[11] suggests memory 12.
    EXPECT_EQ(SuggestedMemory(names, 0), 12) << "the first with no name";
    names[20] = "Quorvin DW-6000";
    // The memory holding an older layout's name, 21, is preferred over the first empty one, 12. A
    // remembered memory wins over both.
    EXPECT_EQ(SuggestedMemory(names, 0), 21) << "an older layout's";
    EXPECT_EQ(SuggestedMemory(names, 3), 3) << "the one remembered";
    EXPECT_TRUE(HoldsOtherPreset(std::string("Lead")));
    // An empty name, an older layout's name and an unknown name (nullopt) all count as not holding
    // another preset.
    EXPECT_FALSE(HoldsOtherPreset(std::string("")));
    EXPECT_FALSE(HoldsOtherPreset(std::string("Quorvin DW-6000")));
    EXPECT_FALSE(HoldsOtherPreset(std::nullopt));
}

} // namespace
