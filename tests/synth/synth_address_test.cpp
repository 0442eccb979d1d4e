// Which SysEx form the synthesizer takes, found out by asking; where its channel comes
// from, and the words the "Midi" page and the settings file use for both.
#include "synth/synth_address.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each step: 'a' an answer came to the last request, 'u' none came. After each, the form
// the next request goes in ('0' for 30, 'n' for 3n), and what the step returned
// ('+' true, '-' false).
TEST(SysexFormProbe, TriesTheOtherFormOnceAndKeepsTheOneAnswered) {
    struct Case {
        const char* what;
        SysexForm start;
        bool known;
        int channel;
        std::string steps;
        std::string forms;
        std::string returned;
        bool knownAfter;
    };
    const Case cases[] = {
        {"30 answered at once", SysexForm::Plain, false, 4, "a", "0", "+", true},
        {"30 answered again: nothing new", SysexForm::Plain, true, 4, "a", "0", "-", true},
        {"3n-only instrument", SysexForm::Plain, false, 4, "ua", "nn", "++", true},
        {"neither answers: back to 30, then tried again", SysexForm::Plain, false, 4, "uuu", "n0n",
         "+-+", false},
        {"a known 3n lost once, answered in 30", SysexForm::OnChannel, true, 4, "ua", "00", "++",
         true},
        {"a known 3n lost twice stays 3n", SysexForm::OnChannel, true, 4, "uu", "0n", "+-", true},
        {"channel 1: the forms are the same bytes", SysexForm::Plain, false, 0, "uua", "000", "--+",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SysexFormProbe probe(c.start, c.known);
        std::string forms;
        std::string returned;
        for (const char step : c.steps) {
            const bool result = step == 'a' ? probe.Answered() : probe.Unanswered(c.channel);
            forms += probe.Form() == SysexForm::Plain ? '0' : 'n';
            returned += result ? '+' : '-';
        }
        EXPECT_EQ(forms, c.forms);
        EXPECT_EQ(returned, c.returned);
        EXPECT_EQ(probe.Known(), c.knownAfter);
    }
}

TEST(SynthAddress, TheFormatByteCarriesTheChannelOnlyInTheOtherForm) {
    EXPECT_EQ((SynthAddress{4, SysexForm::Plain}.SysexNibble()), 0);
    EXPECT_EQ((SynthAddress{4, SysexForm::OnChannel}.SysexNibble()), 4);
    EXPECT_EQ((SynthAddress{15, SysexForm::OnChannel}.SysexNibble()), 15);
}

// The settings file's words read back as written; anything else is not known.
TEST(SynthAddress, SettingsWordsAndPageTexts) {
    for (const SysexForm form : {SysexForm::Plain, SysexForm::OnChannel})
        EXPECT_EQ(SysexFormNamed(SysexFormName(form)), form);
    for (const std::string odd : {"", "31", "3N", "x"})
        EXPECT_EQ(SysexFormNamed(odd), std::nullopt) << odd;

    for (const ChannelSource source :
         {ChannelSource::Unknown, ChannelSource::Seen, ChannelSource::Chosen})
        EXPECT_EQ(ChannelSourceNamed(ChannelSourceName(source)), source);
    for (const std::string odd : {"", "Seen", "confirmed"})
        EXPECT_EQ(ChannelSourceNamed(odd), ChannelSource::Unknown) << odd;

    EXPECT_EQ(DescribeChannelSource(ChannelSource::Seen), "seen on the DW-6000");
    EXPECT_EQ(DescribeChannelSource(ChannelSource::Chosen), "chosen by you");
    EXPECT_EQ(DescribeChannelSource(ChannelSource::Unknown),
              "not known yet: choose a program on the DW-6000");
}

TEST(SynthAddress, OnlyAProgramChangeTellsTheChannel) {
    struct Case {
        uint8_t status;
        std::optional<int> channel;
    };
    const Case cases[] = {
        {0xC0, 0},
        {0xC4, 4},
        {0xCF, 15},
        {0xB4, std::nullopt},
        {0xD4, std::nullopt},
        {0xF0, std::nullopt},
        {0x90, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChannelOfProgramChange(c.status), c.channel) << int(c.status);
}

} // namespace
