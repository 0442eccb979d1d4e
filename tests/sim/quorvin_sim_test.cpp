// quorvin-sim in-process: its command line, its commands, and what comes in at its
// ports, with what it prints and sends recorded by a sink of the test's own.
#include "sim/quorvin_sim.h"
#include "sim/sim_options.h"
#include "support/tree_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using Lines = std::vector<std::string>;
using Sent = std::vector<std::pair<SimInstrument, MidiMessage>>;

// This sink stores every printed line and every sent message in order, each message tagged with
// the instrument whose port it leaves, so tests compare whole sequences. Tests clear it by
// assigning {} to it, which keeps the very object the sim was given.
struct Record : SimSink {
    void Print(const std::string& line) override { printed.push_back(line); }
    void Send(SimInstrument from, const MidiMessage& message) override {
        sent.emplace_back(from, message);
    }
    Lines printed;
    Sent sent;
};

// The sim prints this request as a data save request and answers it on the synth's port with a
// 32-byte dump.
const MidiMessage kDumpRequest = {0xF0, 0x42, 0x30, 0x04, 0x10, 0xF7};

// BCL line 0 to a BCR2000 of device id 1, and the controller's answer to it.
const MidiMessage kBclLine = {0xF0, 0x00, 0x20, 0x32, 0x00, 0x15, 0x20, 0x00, 0x00,
                              '$',  'r',  'e',  'v',  ' ',  'R',  '1',  0xF7};
// Byte 8 repeats the line's index and byte 9 is the error, here 0. SimBclReadings reads byte 9 the
// same way.
const MidiMessage kBclAnswer = {0xF0, 0x00, 0x20, 0x32, 0x00, 0x15, 0x21, 0x00, 0x00, 0x00, 0xF7};

// Returns the message of the invalid_argument that ParseSimOptions throws, or "" when the
// arguments parse. A case that expects success therefore compares with "".
std::string ErrorOfOptions(const std::vector<std::string>& args) {
    try {
        ParseSimOptions(args);
    } catch (const std::invalid_argument& error) {
        return error.what();
    }
    return "";
}

// Every field of the options, in one line.
std::string Summary(const SimOptions& o) {
    // An unset optional prints "any"; otherwise the enum picks "jack" or "alsa".
    const std::string api = !o.api ? "any" : *o.api == SimApi::Jack ? "jack" : "alsa";
    // The SysEx and protection fields always print one of two words, while other flags add text
    // only when set and the drop counts only when non-zero. Defaults and every set option thus
    // show in one comparable line.
    return "channel " + std::to_string(o.synth.channel) + (o.synth.omni ? " omni" : "") +
           (o.synth.sysexOnChannel ? " 3n" : " 30") +
           (o.synth.writeProtected ? " protected" : " enabled") +
           (o.synth.expansionBits ? " expansion" : "") +
           (o.synth.dropParamChange ? " drop " + std::to_string(o.synth.dropParamChange) : "") +
           (o.synth.dropDataRequest ? " drop request " + std::to_string(o.synth.dropDataRequest)
                                    : "") +
           ", device " + std::to_string(o.deviceId) + ", setup '" + o.bcrSetup + "' slow " +
           std::to_string(o.bcrAnswerDelayMs) + " refuse " + std::to_string(o.bcrRefusedLine) +
           ":" + std::to_string(o.bcrRefusal) + ", api " + api + ", name " + o.name +
           (o.readInput ? ", input" : ", no input") + (o.controller ? "" : ", no bcr") +
           (o.verbose ? ", verbose" : "") + (o.help ? ", help" : "");
}

// The first case is the defaults. The second uses the separate-value spelling for most options and
// the third the "=value" spelling. "--bcr-setup=b=c.syx" shows that only the first '=' splits, so
// the value keeps "b=c.syx".
TEST(SimOptions, EachOptionInBothSpellings) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{},
         "channel 1 30 enabled, device 1, setup '' slow 0 refuse 0:0, api any, name "
         "quorvin-sim, input"},
        {{"--channel", "16", "--sysex-on-channel", "--omni", "--write-protect", "--device-id=3",
          "--bcr-setup", "a.syx", "--bcr-slow=5", "--bcr-refuse", "11:11", "--api=alsa", "--name",
          "rig", "--no-input", "--no-bcr", "--verbose"},
         "channel 16 omni 3n protected, device 3, setup 'a.syx' slow 5 refuse 11:11, api alsa, "
         "name rig, no input, no bcr, verbose"},
        {{"--channel=2", "--device-id", "16", "--bcr-setup=b=c.syx", "--bcr-slow", "10000",
          "--bcr-refuse=16384:127", "--api", "jack", "--name=x"},
         "channel 2 30 enabled, device 16, setup 'b=c.syx' slow 10000 refuse 16384:127, "
         "api jack, name x, input"},
        {{"--expansion-bits", "--drop-param-change", "7"},
         "channel 1 30 enabled expansion drop 7, device 1, setup '' slow 0 refuse 0:0, api "
         "any, name quorvin-sim, input"},
        {{"--drop-data-request", "2"},
         "channel 1 30 enabled drop request 2, device 1, setup '' slow 0 refuse 0:0, api "
         "any, name quorvin-sim, input"},
        {{"--drop-param-change=1000000"},
         "channel 1 30 enabled drop 1000000, device 1, setup '' slow 0 refuse 0:0, api any, "
         "name quorvin-sim, input"},
        // --help answers before what follows it is read.
        {{"--help", "--no-such-option"},
         "channel 1 30 enabled, device 1, setup '' slow 0 refuse 0:0, api any, name "
         "quorvin-sim, input, help"},
    };
    // Each case is parsed afresh and compared through Summary, so a field that Summary does not
    // print goes unchecked here.
    for (const auto& [args, summary] : cases)
        EXPECT_EQ(Summary(ParseSimOptions(args)), summary);
}

TEST(SimOptions, TheProgramLoadTheCableAndTheExpansionsBank) {
    using Ms = std::chrono::milliseconds;
    struct Case {
        std::vector<std::string> args;
        Ms loadTime;
        bool cable;
        bool keepsBank;
    };
    // The defaults are 20 ms of load time, no cable rate and the bank not kept. 0 and 10000 are
    // the ends of the accepted load-time range, as the errors for 10001 and -1 below confirm.
    const Case cases[] = {
        {{}, Ms(20), false, false},
        {{"--load-time", "100"}, Ms(100), false, false},
        {{"--load-time=0", "--cable-rate"}, Ms(0), true, false},
        {{"--expansion-keeps-bank", "--load-time", "10000"}, Ms(10000), false, true},
    };
    for (const Case& c : cases) {
        const SimOptions options = ParseSimOptions(c.args);
        EXPECT_EQ(options.synth.loadTime, c.loadTime);
        EXPECT_EQ(options.cableRate, c.cable);
        EXPECT_EQ(options.synth.expansionKeepsBank, c.keepsBank);
    }
}

TEST(SimOptions, TheControllersModeAndDeadTime) {
    struct Case {
        std::vector<std::string> args;
        bool s3Thru;
        int deadTimeMs;
    };
    // The dead time defaults to 100 ms and takes 0 to 10000; S-3 thru is off unless it is named.
    const Case cases[] = {
        {{}, false, 100},
        {{"--s3-thru", "--dead-time", "0"}, true, 0},
        {{"--dead-time=10000"}, false, 10000},
    };
    for (const Case& c : cases) {
        const SimOptions options = ParseSimOptions(c.args);
        EXPECT_EQ(options.bcrS3Thru, c.s3Thru);
        EXPECT_EQ(options.bcrDeadTimeMs, c.deadTimeMs);
    }
}

TEST(SimOptions, TheControllersBusyTimeAndTheRequestsLeftOpen) {
    struct Case {
        std::vector<std::string> args;
        int busyMs;
        bool answersEditBuffer;
        bool powerOnLast;
    };
    // The busy time defaults to 300 ms, and the edit buffer is answered unless
    // --bcr-no-edit-buffer is given. "first" is also the default power-on reading; only "last"
    // sets powerOnLast.
    const Case cases[] = {
        {{}, 300, true, false},
        {{"--busy-time", "0", "--bcr-no-edit-buffer"}, 0, false, false},
        {{"--busy-time=1000", "--bcr-power-on", "last"}, 1000, true, true},
        {{"--bcr-power-on=first"}, 300, true, false},
    };
    for (const Case& c : cases) {
        const SimOptions options = ParseSimOptions(c.args);
        EXPECT_EQ(options.bcrBusyTimeMs, c.busyMs);
        EXPECT_EQ(options.bcrMemories.answersEditBuffer, c.answersEditBuffer);
        EXPECT_EQ(options.bcrMemories.powerOnLast, c.powerOnLast);
    }
}

TEST(SimOptions, AWrongOptionIsToldInTheUsersWords) {
    // Each message names the option as the user wrote it, then the accepted range or words, then
    // the rejected text in quotes. A flag given "=value" is reported as an unknown option, quoting
    // the whole argument. An empty --device-id is out of range, while an empty --name has an error
    // of its own.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--channel", "0"}, "--channel takes a number from 1 to 16, not \"0\""},
        {{"--channel=5x"}, "--channel takes a number from 1 to 16, not \"5x\""},
        {{"--channel"}, "--channel needs a value"},
        {{"--device-id", ""}, "--device-id takes a number from 1 to 16, not \"\""},
        {{"--bcr-slow", "10001"}, "--bcr-slow takes a number from 0 to 10000, not \"10001\""},
        {{"--bcr-refuse", "11"}, "--bcr-refuse takes LINE:ERROR, not \"11\""},
        {{"--bcr-refuse", "0:11"}, "--bcr-refuse line takes a number from 1 to 16384, not \"0\""},
        {{"--bcr-refuse", "1:128"}, "--bcr-refuse error takes a number from 1 to 127, not \"128\""},
        {{"--api", "coremidi"}, "--api takes jack or alsa, not \"coremidi\""},
        {{"--busy-time", "10001"}, "--busy-time takes a number from 0 to 10000, not \"10001\""},
        {{"--bcr-power-on", "2"}, "--bcr-power-on takes first or last, not \"2\""},
        {{"--name", "a:b"}, "--name needs a name without ':'"},
        {{"--name="}, "--name needs a name without ':'"},
        {{"--omni=yes"}, "unknown option --omni=yes (see --help)"},
        {{"--expansion-bits=on"}, "unknown option --expansion-bits=on (see --help)"},
        {{"--verbose=yes"}, "unknown option --verbose=yes (see --help)"},
        {{"--drop-param-change"}, "--drop-param-change needs a value"},
        {{"--drop-data-request=0"},
         "--drop-data-request takes a number from 1 to 1000000, not \"0\""},
        {{"--drop-param-change", "0"},
         "--drop-param-change takes a number from 1 to 1000000, not \"0\""},
        {{"--drop-param-change=-1"},
         "--drop-param-change takes a number from 1 to 1000000, not \"-1\""},
        {{"--drop-param-change", "1000001"},
         "--drop-param-change takes a number from 1 to 1000000, not \"1000001\""},
        {{"--drop-param-change", "3rd"},
         "--drop-param-change takes a number from 1 to 1000000, not \"3rd\""},
        {{"-h"}, "unknown option -h (see --help)"},
        {{"--load-time", "10001"}, "--load-time takes a number from 0 to 10000, not \"10001\""},
        {{"--load-time=-1"}, "--load-time takes a number from 0 to 10000, not \"-1\""},
        {{"--cable-rate=on"}, "unknown option --cable-rate=on (see --help)"},
        {{"--expansion-keeps-bank=1"}, "unknown option --expansion-keeps-bank=1 (see --help)"},
        {{"--dead-time", "10001"}, "--dead-time takes a number from 0 to 10000, not \"10001\""},
        {{"--s3-thru=on"}, "unknown option --s3-thru=on (see --help)"},
    };
    // args.front() labels a failure with the option under test.
    for (const auto& [args, error] : cases)
        EXPECT_EQ(ErrorOfOptions(args), error) << args.front();
}

// Each test gets a sim built from default options whose output goes to record.
class SimCommands : public testing::Test {
protected:
    // Returns the text of the invalid_argument a command throws, or "" when the command runs.
    std::string ErrorOf(const std::string& line) {
        try {
            sim.Command(line);
        } catch (const std::invalid_argument& error) {
            return error.what();
        }
        return "";
    }
    // Hands a whole message to the pointer-and-size Receive.
    void Receive(SimInstrument to, const MidiMessage& bytes) {
        sim.Receive(to, bytes.data(), bytes.size());
    }

    Record record;
    QuorvinSim sim{SimOptions{}, record};
};

TEST_F(SimCommands, WhatEachCommandPrintsAndSends) {
    struct Case {
        std::string line;
        Lines printed;
        Sent sent;
    };
    // Blank and comment lines are accepted with no output. "turn 33 -2 4" starts from the 5 left
    // by the case before it, so two detents down give 3; speed 4 moves no faster because the
    // factory resolutions are equal. "hold off" right after "hold on" reports 0 because nothing
    // was asked in between.
    const std::vector<Case> cases = {
        {"", {}, {}},
        {"   # a comment", {}, {}},
        {"turn 33 5",
         {"BCR2000: encoder 33 \u2192 CC 81 = 5 on channel 1"},
         {{SimInstrument::Controller, {0xB0, 81, 5}}}},
        // The factory preset's resolutions are 96 at every speed: speed 4 moves as speed 1.
        {"turn 33 -2 4",
         {"BCR2000: encoder 33 \u2192 CC 81 = 3 on channel 1"},
         {{SimInstrument::Controller, {0xB0, 81, 3}}}},
        {"program 12",
         {"DW-6000: program 12 chosen on the panel, program change 1 sent"},
         {{SimInstrument::Synth, {0xC0, 1}}}},
        {"panel 6 12", {"DW-6000: VCF Cutoff set to 12 on the panel, nothing sent"}, {}},
        {"panel 0 2", {"DW-6000: Assign Mode set to Unison on the panel, nothing sent"}, {}},
        {"protect on", {"DW-6000: write protection on"}, {}},
        {"hold on", {"DW-6000: answers held"}, {}},
        {"hold off", {"DW-6000: 0 held answers sent"}, {}},
    };
    // Cases share one sim and run in order, so state carries from one to the next; record is reset
    // before each. Command returns true for each of these lines, and false only for quit and exit.
    for (const Case& c : cases) {
        record = {};
        EXPECT_TRUE(sim.Command(c.line)) << c.line;
        EXPECT_EQ(record.printed, c.printed) << c.line;
        EXPECT_EQ(record.sent, c.sent) << c.line;
    }
    EXPECT_FALSE(sim.Command("quit"));
    EXPECT_FALSE(sim.Command("exit"));
}

TEST_F(SimCommands, HelpPrintsTheCommandsOfTheHelpText) {
    // The printed lines, joined with a newline after each, must equal SimCommandsHelp() and also
    // the tail of kSimHelpText that starts at "Commands:".
    ASSERT_TRUE(sim.Command("help"));
    std::string printed;
    for (const std::string& line : record.printed)
        printed += line + "\n";
    EXPECT_EQ(printed, SimCommandsHelp());
    EXPECT_EQ(std::string(kSimHelpText).substr(std::string(kSimHelpText).find("Commands:")),
              printed);
    EXPECT_TRUE(record.sent.empty());
}

TEST_F(SimCommands, AWrongCommandIsToldInTheUsersWordsAndChangesNothing) {
    // The cases cover argument counts, the range of each position and program numbers of two
    // digits from 1 to 8: 19 fails on its 9. A panel value error names the row and gives that
    // row's own range.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"frobnicate", "unknown command \"frobnicate\" (see help)"},
        {"turn 33", "turn takes 2 or 3 arguments (see help)"},
        {"turn 33 1 5", "speed takes a number from 1 to 4, not \"5\""},
        {"turn 33 1 1 1", "turn takes 2 or 3 arguments (see help)"},
        {"turn 57 1", "encoder takes a number from 1 to 56, not \"57\""},
        {"turn 1 9601", "detents takes a number from -9600 to 9600, not \"9601\""},
        {"press 1 2", "press takes 1 argument (see help)"},
        {"click 65", "button takes a number from 1 to 64, not \"65\""},
        {"program 19", "programs are 11 to 88 (bank 1-8, number 1-8)"},
        {"memory 90", "programs are 11 to 88 (bank 1-8, number 1-8)"},
        {"panel 6", "panel takes 2 arguments (see help)"},
        {"panel 35 1", "row takes a number from 0 to 34, not \"35\""},
        {"panel 6 64", "VCF Cutoff takes a number from 0 to 63, not \"64\""},
        {"panel 33 5", "Osc2 Interval takes a number from 0 to 4, not \"5\""},
        {"protect maybe", "protect takes on or off"},
        {"hold", "hold takes 1 argument (see help)"},
        {"show dw bcr", "show takes nothing, dw or bcr"},
        {"show synth", "show takes nothing, dw or bcr"},
    };
    for (const auto& [line, error] : cases)
        EXPECT_EQ(ErrorOf(line), error) << line;
    // After all the refused commands nothing has been printed or sent, so an error leaves no
    // trace.
    EXPECT_TRUE(record.printed.empty());
    EXPECT_TRUE(record.sent.empty());
}

TEST_F(SimCommands, ShowAndMemoryPrintTheInstrumentsState) {
    ASSERT_TRUE(sim.Command("show dw"));
    ASSERT_FALSE(record.printed.empty());
    EXPECT_EQ(record.printed.front(),
              "DW-6000: program 11, channel 1, OMNI off, SysEx format byte 30 only, write enabled");
    // The edit buffer's bytes come second: program 11's, as "memory" prints them.
    ASSERT_GT(record.printed.size(), 1u);
    // The second line of "show dw" holds the edit buffer's bytes. At start they equal program
    // 11's, so once each prefix is cut off, the bytes printed by "memory 11" must match.
    const std::string editBytes = record.printed[1];
    const std::size_t synthLines = record.printed.size();
    record = {};
    ASSERT_TRUE(sim.Command("show bcr"));
    const std::size_t controllerLines = record.printed.size();
    for (const std::string& line : record.printed)
        EXPECT_EQ(line.rfind("BCR2000: ", 0), 0u) << line;
    record = {};
    ASSERT_TRUE(sim.Command("show"));
    // "show" with no argument prints exactly the synth's lines plus the controller's.
    EXPECT_EQ(record.printed.size(), synthLines + controllerLines);
    record = {};
    ASSERT_TRUE(sim.Command("memory 11"));
    ASSERT_FALSE(record.printed.empty());
    EXPECT_EQ(editBytes,
              "DW-6000: edit buffer:" + record.printed.front().substr(
                                            std::string("DW-6000: program 11 in memory:").size()));
    record = {};
    // 88 is the top of the program range and must print too. Neither "show" nor "memory" sends
    // anything.
    ASSERT_TRUE(sim.Command("memory 88"));
    ASSERT_FALSE(record.printed.empty());
    EXPECT_EQ(record.printed.front().rfind("DW-6000: program 88 in memory: ", 0), 0u);
    EXPECT_TRUE(record.sent.empty());
}

// Both inputs go through one path: what each instrument makes of the bytes is printed
// under its name and its answers go out of its own port.
// A row set on the panel changes its own bits of the edit buffer, a partner sharing the
// byte keeps its value, and the next data save request's dump carries it.
TEST_F(SimCommands, APanelChangeSetsItsRowAloneAndTheDumpTellsIt) {
    // Clears record, runs "show dw" and returns the text after " = " on the line for the field, or
    // "none" when no line names it.
    const auto shown = [&](const std::string& field) {
        record = {};
        sim.Command("show dw");
        for (const std::string& line : record.printed)
            if (line.rfind("DW-6000: " + field + " = ", 0) == 0)
                return line.substr(line.find(" = ") + 3);
        return std::string("none");
    };
    // Sustain is read before the change, so the check holds whatever its starting value is.
    const std::string sustain = shown("VCA Sustain");
    // Row 21 shares its byte with VCA Sustain. Setting it to 1 must show as On and leave Sustain's
    // bits as they were.
    ASSERT_TRUE(sim.Command("panel 21 1"));
    EXPECT_EQ(shown("Bend VCF"), "On");
    EXPECT_EQ(shown("VCA Sustain"), sustain);
    ASSERT_TRUE(sim.Command("panel 6 12"));
    record = {};
    // The request is answered with the edit buffer. Index 10 is byte 5 after the five-byte header,
    // and its low six bits must hold the cutoff of 12 set on the panel.
    Receive(SimInstrument::Synth, {0xF0, 0x42, 0x30, 0x04, 0x10, 0xF7});
    ASSERT_EQ(record.sent.size(), 1u);
    EXPECT_EQ(record.sent[0].second[5 + 5] & 0x3F, 12);
}

TEST_F(SimCommands, EachInputIsAnsweredOnItsInstrumentsPort) {
    // A request to the synth is answered on the synth's port and a BCL line on the controller's
    // port. Each also prints a line under its own instrument's name.
    Receive(SimInstrument::Synth, kDumpRequest);
    ASSERT_EQ(record.sent.size(), 1u);
    EXPECT_EQ(record.sent[0].first, SimInstrument::Synth);
    EXPECT_EQ(record.sent[0].second.size(), 32u);
    ASSERT_FALSE(record.printed.empty());
    EXPECT_EQ(record.printed.front().rfind("DW-6000: data save request", 0), 0u);

    record = {};
    Receive(SimInstrument::Controller, kBclLine);
    EXPECT_EQ(record.sent, (Sent{{SimInstrument::Controller, kBclAnswer}}));
    ASSERT_FALSE(record.printed.empty());
    EXPECT_EQ(record.printed.front().rfind("BCR2000: BCL 0 ", 0), 0u);
}

// The control changes the controller takes and shows, some 35 a patch, are printed only
// when asked for; one that no control takes is always said.
TEST(SimVerbose, TheControllersControlChangesArePrintedOnlyWhenAskedFor) {
    // In the factory preset, CC 81 on channel 1 is what encoder 33 sends, so the controller takes
    // this value; channel 6 reaches no control.
    const MidiMessage shown{0xB0, 81, 40};   // encoder 33 of the factory preset
    const MidiMessage nowhere{0xB5, 81, 40}; // no control on channel 6
    // The same two messages go in with verbose off and then on. The "no control" line appears both
    // times, the taken value only with verbose.
    for (const bool verbose : {false, true}) {
        SCOPED_TRACE(verbose ? "verbose" : "quiet");
        Record record;
        SimOptions options;
        options.verbose = verbose;
        QuorvinSim sim(options, record);
        sim.Receive(SimInstrument::Controller, shown.data(), shown.size());
        sim.Receive(SimInstrument::Controller, nowhere.data(), nowhere.size());
        Lines expected{"BCR2000: CC 81 = 40 on channel 6: no control"};
        if (verbose)
            expected.insert(expected.begin(), "BCR2000: encoder 33 \u2190 40");
        EXPECT_EQ(record.printed, expected);
    }
}

// In mode S-3 everything the controller receives goes straight out again, BCL lines
// before their answers, and the controller still takes it.
TEST(SimS3Thru, WhatTheControllerReceivesGoesOutAgainAndIsStillTaken) {
    Record record;
    SimOptions options;
    options.bcrS3Thru = true;
    QuorvinSim sim(options, record);
    const MidiMessage value{0xB0, 81, 40}; // encoder 33 of the factory preset
    sim.Receive(SimInstrument::Controller, value.data(), value.size());
    // With S-3 thru, the value goes straight back out and the BCL line is echoed before its
    // answer. "show bcr" then lists encoder 33 at 40, so the value was taken as well as passed on.
    sim.Receive(SimInstrument::Controller, kBclLine.data(), kBclLine.size());
    EXPECT_EQ(record.sent, (Sent{{SimInstrument::Controller, value},
                                 {SimInstrument::Controller, kBclLine},
                                 {SimInstrument::Controller, kBclAnswer}}));
    record = {};
    sim.Command("show bcr");
    EXPECT_NE(std::find(record.printed.begin(), record.printed.end(),
                        "BCR2000: encoder 33: CC 81 channel 1, 0-127 absolute, resolution 96 96 "
                        "96 96, ring 1dot, value 40"),
              record.printed.end());
}

// A data dump sent to the synthesizer changes nothing, and the terminal says why.
TEST_F(SimCommands, ADumpToTheSynthIsIgnoredWithItsReason) {
    // A five-byte header, 26 bytes of 0x11 and the end byte make 32 bytes, the length of the dump
    // the synth sends itself.
    MidiMessage dump = {0xF0, 0x42, 0x30, 0x04, 0x40};
    dump.insert(dump.end(), 26, 0x11);
    dump.push_back(0xF7);
    ASSERT_TRUE(sim.Command("memory 11"));
    const Lines before = record.printed;
    record = {};
    // The dump gets one printed line quoting its bytes as HexBytes spells them, and nothing is
    // sent.
    Receive(SimInstrument::Synth, dump);
    EXPECT_TRUE(record.sent.empty());
    EXPECT_EQ(record.printed,
              Lines{"DW-6000: ignored " + HexBytes(dump) + " (the DW-6000 loads no data dump)"});
    record = {};
    // A request afterwards returns a dump unlike the one sent, and "memory 11" must print the same
    // lines as before.
    Receive(SimInstrument::Synth, kDumpRequest);
    ASSERT_EQ(record.sent.size(), 1u);
    EXPECT_NE(record.sent[0].second, dump) << "the edit buffer is not the dump";
    record = {};
    ASSERT_TRUE(sim.Command("memory 11"));
    EXPECT_EQ(record.printed, before);
}

// The options reach the synthesizer: --drop-param-change drops the one asked for and says
// so, --expansion-bits shows in the programs, and "show dw" names both.
TEST(SimSynthOptions, DropAndExpansionBitsReachTheSynth) {
    Record record;
    SimOptions options;
    // The sim gets expansion bits and drops the second parameter change; the first line of "show
    // dw" names both at its end.
    options.synth.expansionBits = true;
    options.synth.dropParamChange = 2;
    QuorvinSim sim(options, record);
    ASSERT_TRUE(sim.Command("show dw"));
    ASSERT_FALSE(record.printed.empty());
    EXPECT_EQ(record.printed.front(), "DW-6000: program 11, channel 1, OMNI off, SysEx format byte "
                                      "30 only, write enabled, expansion "
                                      "bits, drops parameter change 2");
    record = {};
    ASSERT_TRUE(sim.Command("memory 11"));
    ASSERT_FALSE(record.printed.empty());
    // Byte 1 bits 6-5 hold 1 in program 11: Portamento's byte has 0x20 set.
    EXPECT_EQ(record.printed.front().substr(0, 42), "DW-6000: program 11 in memory: 01 29 11 10");
    record = {};
    // The three changes differ only in their value byte: 0x28, 0x29 and 0x2A are 40, 41 and 42.
    // The second is dropped and reported with its bytes; the first and third set VCF Cutoff, and
    // no message goes out.
    const MidiMessage first = {0xF0, 0x42, 0x30, 0x04, 0x41, 0x05, 0x28, 0xF7};
    const MidiMessage second = {0xF0, 0x42, 0x30, 0x04, 0x41, 0x05, 0x29, 0xF7};
    const MidiMessage third = {0xF0, 0x42, 0x30, 0x04, 0x41, 0x05, 0x2A, 0xF7};
    for (const MidiMessage& change : {first, second, third})
        sim.Receive(SimInstrument::Synth, change.data(), change.size());
    EXPECT_EQ(record.printed,
              (Lines{"DW-6000: VCF Cutoff = 40",
                     "DW-6000: ignored F0 42 30 04 41 05 29 F7 (dropped, as --drop-param-change "
                     "asks)",
                     "DW-6000: VCF Cutoff = 42"}));
    EXPECT_TRUE(record.sent.empty());
}

TEST_F(SimCommands, HeldAnswersGoOutInOrderWhenTheHoldEnds) {
    // While holding, both request answers are kept back, but "program 12" still sends its program
    // change at once.
    ASSERT_TRUE(sim.Command("hold on"));
    Receive(SimInstrument::Synth, kDumpRequest);
    ASSERT_TRUE(sim.Command("program 12"));
    Receive(SimInstrument::Synth, kDumpRequest);
    ASSERT_EQ(record.sent.size(), 1u) << "only the program change goes while holding";
    const MidiMessage programChange = record.sent[0].second;
    record = {};
    // "hold off" sends the two held dumps in the order they were asked for and reports the count.
    // They differ because the program change came between the requests.
    ASSERT_TRUE(sim.Command("hold off"));
    ASSERT_EQ(record.sent.size(), 2u);
    EXPECT_EQ(record.printed.back(), "DW-6000: 2 held answers sent");
    EXPECT_NE(record.sent[0].second, record.sent[1].second)
        << "the dump of program 11, then of program 12";
    EXPECT_EQ(programChange, (MidiMessage{0xC0, 1}));
}

TEST(SimLateAnswers, ASlowControllerAnswersOnceDueAndInOrder) {
    Record record;
    SimOptions options;
    // Controller answers are delayed by 1000 ms. NextAnswerDue is empty while nothing is pending;
    // otherwise it gives the due time of the earliest answer.
    options.bcrAnswerDelayMs = 1000;
    QuorvinSim sim(options, record);
    EXPECT_FALSE(sim.NextAnswerDue());
    const auto before = QuorvinSim::Clock::now();
    sim.Receive(SimInstrument::Controller, kBclLine.data(), kBclLine.size());
    ASSERT_TRUE(sim.NextAnswerDue());
    EXPECT_GE(*sim.NextAnswerDue(), before + std::chrono::milliseconds(1000));
    // A time 1 ms before the due time sends nothing, and a turn made meanwhile goes out at once.
    // At the due time the answer goes, and nothing is left pending.
    sim.SendDueAnswers(*sim.NextAnswerDue() - std::chrono::milliseconds(1));
    EXPECT_TRUE(record.sent.empty());
    ASSERT_TRUE(sim.Command("turn 33 1"));
    EXPECT_EQ(record.sent.size(), 1u) << "a turn is not held up";
    sim.SendDueAnswers(*sim.NextAnswerDue());
    EXPECT_EQ(record.sent.back(), (std::pair{SimInstrument::Controller, kBclAnswer}));
    EXPECT_FALSE(sim.NextAnswerDue());
}

// The controller takes the chosen line and answers it, but the answer goes nowhere: the
// first time, or every time. Line 1 is BCL line 0.
// Over a cable at MIDI's rate a message reaches the DW-6000 once its last byte has come
// (320 us a byte), and its answer leaves once that has gone; messages each way wait for
// the one before.
TEST(SimCable, MessagesCrossAtMidiRateOneAfterAnotherEachWay) {
    using Us = std::chrono::microseconds;
    // At 320 us a byte, the 2-byte program change arrives at 640 us and the 6-byte request behind
    // it at 640 + 1920 = 2560. The second request arrives at 4480. The first 32-byte dump takes
    // 10240 us from 2560 and leaves at 12800; the second waits for it and leaves at 23040. Each
    // boundary is checked 1 us before and then exactly.
    Record record;
    SimOptions options;
    options.cableRate = true;
    QuorvinSim sim(options, record);
    const auto start = QuorvinSim::Clock::now();
    const MidiMessage programChange = {0xC0, 0x05};
    sim.Receive(SimInstrument::Synth, programChange.data(), programChange.size(), start);
    sim.Receive(SimInstrument::Synth, kDumpRequest.data(), kDumpRequest.size(), start);
    sim.Receive(SimInstrument::Synth, kDumpRequest.data(), kDumpRequest.size(), start);
    // (time it arrives or leaves, what the DW-6000 said by then, dumps sent by then)
    struct Step {
        Us at;
        size_t printed;
        size_t sent;
    };
    const Step steps[] = {
        {Us(639), 0, 0},          // the program change, 2 bytes, still on its way
        {Us(640), 1, 0},          //
        {Us(2560), 2, 0},         // the request behind it, 6 bytes: answered
        {Us(4480), 3, 0},         // the second request
        {Us(2560 + 10239), 3, 0}, // the first dump, 32 bytes, still on its way
        {Us(2560 + 10240), 3, 1}, //
        {Us(2560 + 20479), 3, 1}, // the second dump waits for the first
        {Us(2560 + 20480), 3, 2}, //
    };
    // SendDueAnswers takes a simulated time, so the test never sleeps. NextAnswerDue must stay set
    // until the last dump has left.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.at.count());
        ASSERT_TRUE(sim.NextAnswerDue());
        sim.SendDueAnswers(start + step.at);
        EXPECT_EQ(record.printed.size(), step.printed);
        EXPECT_EQ(record.sent.size(), step.sent);
    }
    EXPECT_FALSE(sim.NextAnswerDue());
    // The program had loaded 20 ms after its program change had come: both requests came
    // while it loaded.
    EXPECT_EQ(record.sent[0], record.sent[1]);
    EXPECT_EQ(record.printed[1], "DW-6000: data save request: sent the sound before the program "
                                 "change (its program is still loading)");
}

TEST(SimLostAnswers, TheChosenLinesAnswerIsLostOnceOrEveryTime) {
    struct Case {
        std::vector<std::string> args;
        std::vector<bool> answered; // at each of three sends of the line
    };
    const Case cases[] = {
        {{"--bcr-lose-answer", "1"}, {false, true, true}},
        {{"--bcr-lose-answer=1:always"}, {false, false, false}},
        {{"--bcr-lose-answer", "2:always"}, {true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        Record record;
        QuorvinSim sim(ParseSimOptions(c.args), record);
        std::vector<bool> answered;
        for (std::size_t k = 0; k < c.answered.size(); ++k) {
            record = {};
            sim.Receive(SimInstrument::Controller, kBclLine.data(), kBclLine.size());
            // The line is reported as taken every time. When its answer is lost, the last printed
            // line says so and nothing is sent.
            answered.push_back(record.sent == Sent{{SimInstrument::Controller, kBclAnswer}});
            ASSERT_FALSE(record.printed.empty());
            EXPECT_EQ(record.printed.front(), "BCR2000: BCL 0 \"$rev R1\"") << "taken anyway";
            if (!answered.back()) {
                EXPECT_EQ(record.printed.back(), "BCR2000: the answer to BCL 0 is lost on the way");
            }
        }
        EXPECT_EQ(answered, c.answered);
    }
    // "3:sometimes" is reported as a bad line number, quoting the whole value.
    for (const auto& [value, error] : std::vector<std::pair<std::string, std::string>>{
             {"0", "--bcr-lose-answer line takes a number from 1 to 16384, not \"0\""},
             {"3:sometimes", "--bcr-lose-answer line takes a number from 1 to 16384, not "
                             "\"3:sometimes\""},
         })
        EXPECT_EQ(ErrorOfOptions({"--bcr-lose-answer", value}), error);
}

// The readings of the firmware the reference leaves open, and a line lost on the way:
// what the controller answers to a short block, line by line.
TEST(SimBclReadings, OffAsValue2TheEndLineAndALostLine) {
    // The four lines are sent with indices 0 to 3, and each answer's error is read at byte 9.
    const Lines block = {"$rev R1", "$button 48", ".easypar CC 1 120 1 off toggleoff", "$end"};
    struct Case {
        std::vector<std::string> args;
        std::vector<int> answers; // the error of each line's answer, -1 for none
    };
    const Case cases[] = {
        {{}, {0, 0, 0, 0}},
        {{"--bcr-refuse-off"}, {0, 0, 10, 0}},
        {{"--bcr-silent-end"}, {0, 0, 0, -1}},
        // The controller still waits for line 1: the sender's later lines are out of sequence.
        {{"--bcr-drop-line", "2"}, {0, -1, 22, 22}},
        {{"--bcr-drop-line=4", "--bcr-silent-end"}, {0, 0, 0, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "" : c.args.front());
        Record record;
        QuorvinSim sim(ParseSimOptions(c.args), record);
        std::vector<int> answers;
        for (std::size_t i = 0; i < block.size(); ++i) {
            MidiMessage line = {0xF0, 0x00, 0x20, 0x32, 0x7F, 0x15, 0x20, 0x00, uint8_t(i)};
            line.insert(line.end(), block[i].begin(), block[i].end());
            line.push_back(0xF7);
            record.sent.clear();
            sim.Receive(SimInstrument::Controller, line.data(), line.size());
            answers.push_back(record.sent.empty() ? -1 : record.sent.back().second.at(9));
        }
        EXPECT_EQ(answers, c.answers);
        // Only the case spelled "--bcr-drop-line" loses index 1. The "=4" case loses index 3, so
        // the counted report for index 1 must not appear there.
        const bool lost = !c.args.empty() && c.args.front() == "--bcr-drop-line";
        EXPECT_EQ(std::count(record.printed.begin(), record.printed.end(),
                             "BCR2000: the line with BCL index 1 is lost on the way and never "
                             "received"),
                  lost ? 1 : 0);
    }
    EXPECT_EQ(ErrorOfOptions({"--bcr-drop-line", "0"}),
              "--bcr-drop-line takes a number from 1 to 1000000, not \"0\"");
    EXPECT_EQ(ErrorOfOptions({"--bcr-refuse-off=yes"}),
              "unknown option --bcr-refuse-off=yes (see --help)");
}

TEST(SimSetupFile, TheControllerStartsProgrammedOrTheSimulatorDoesNotStart) {
    Record record;
    SimOptions options;
    options.bcrSetup = SourcePath("assets/Quorvin.SYX");
    QuorvinSim sim(options, record);
    // Loading the setup prints one line with the path and 237 BCL lines, and encoder 33 then sends
    // CC 37 instead of 81.
    EXPECT_EQ(record.printed,
              Lines{"BCR2000: programmed from " + options.bcrSetup + " (237 lines)"});
    ASSERT_TRUE(sim.Command("turn 33 1"));
    EXPECT_EQ(record.printed.back(), "BCR2000: encoder 33 \u2192 CC 37 = 1 on channel 1");

    options.bcrSetup = SourcePath("README.md");
    // A file that holds no BCL line makes the constructor throw runtime_error.
    EXPECT_THROW(QuorvinSim(options, record), std::runtime_error) << "holds no BCL line";
}

// What is sent to the controller from at, as one message.
void ToController(QuorvinSim& sim, const MidiMessage& message, QuorvinSim::Clock::time_point at) {
    // The explicit time lets busy windows be tested without waiting.
    sim.Receive(SimInstrument::Controller, message.data(), message.size(), at);
}

// Each preset received or loaded makes the controller ignore what comes for the busy
// time: a value sent then is lost, one sent after it is shown.
TEST(SimBusyController, IgnoresWhatComesWhileItSetsUpAPreset) {
    using Ms = std::chrono::milliseconds;
    // This $end carries index 1, after kBclLine's index 0, and so completes a preset. The steps
    // below show that select also starts a busy time.
    const MidiMessage end = {0xF0, 0x00, 0x20, 0x32, 0x00, 0x15, 0x20,
                             0x00, 0x01, '$',  'e',  'n',  'd',  0xF7};
    const MidiMessage select = {0xF0, 0x00, 0x20, 0x32, 0x00, 0x15, 0x22, 0x00, 0xF7};
    const MidiMessage encoder1 = {0xB0, 0x01, 0x05}; // factory preset 1's first encoder
    const auto start = QuorvinSim::Clock::now();
    Record record;
    QuorvinSim sim(SimOptions{}, record);
    struct Step {
        const MidiMessage* message;
        Ms at;
        bool taken;
    };
    // With the default 300 ms, $end at 1 ms makes the controller busy until 301 ms. Encoder 1 at 2
    // ms and select at 300 ms are ignored. Select at 301 ms is taken and makes it busy until 601
    // ms, so the encoder is ignored at 600 ms and taken at 601 ms.
    const Step steps[] = {
        {&encoder1, Ms(0), true},    {&kBclLine, Ms(0), true},   {&end, Ms(1), true},
        {&encoder1, Ms(2), false},   {&select, Ms(300), false},  {&select, Ms(301), true},
        {&encoder1, Ms(600), false}, {&encoder1, Ms(601), true},
    };
    for (const Step& step : steps) {
        record.printed.clear();
        ToController(sim, *step.message, start + step.at);
        // A message counts as ignored only when the first printed line starts with the busy
        // prefix.
        const bool ignored = !record.printed.empty() &&
                             record.printed.front().rfind("BCR2000: busy, ignored ", 0) == 0;
        EXPECT_EQ(!ignored, step.taken) << step.at.count() << " ms";
    }
    // With no busy time, nothing is ignored.
    SimOptions options;
    // With a busy time of 0, the encoder right after $end is taken, and since verbose is off it
    // prints nothing.
    options.bcrBusyTimeMs = 0;
    QuorvinSim eager(options, record);
    ToController(eager, kBclLine, start);
    ToController(eager, end, start);
    record.printed.clear();
    ToController(eager, encoder1, start);
    EXPECT_EQ(record.printed, Lines{});
}

// Records each power change passed to ControllerPower, in order.
struct PowerRecord : Record {
    void ControllerPower(bool on) override { power.push_back(on); }
    std::vector<bool> power;
};

// "power": the ports go at once and come back a second later with preset 1 loaded, the
// controller busy then; meanwhile it takes nothing and cannot be played.
TEST(SimBusyController, PowerGoesOffForASecondAndComesBackWithPresetOne) {
    PowerRecord record;
    QuorvinSim sim(SimOptions{}, record);
    // "power" reports power off at once, and NextAnswerDue gives the moment power comes back.
    ASSERT_TRUE(sim.Command("power"));
    EXPECT_EQ(record.power, std::vector<bool>{false});
    ASSERT_TRUE(sim.NextAnswerDue());
    const auto on = *sim.NextAnswerDue();
    EXPECT_THROW(sim.Command("click 64"), std::invalid_argument);
    record.sent.clear();
    ToController(sim, kBclLine, on - std::chrono::milliseconds(1));
    EXPECT_TRUE(record.sent.empty());
    record.printed.clear();
    // At the due time power comes back on: preset 1 is loaded, the edit buffer is lost, and the
    // 300 ms busy time is printed.
    sim.SendDueAnswers(on);
    EXPECT_EQ(record.power, (std::vector<bool>{false, true}));
    EXPECT_EQ(record.printed,
              (Lines{"BCR2000: switched on: preset 1 \"factory preset 1\" loaded, the edit "
                     "buffer before it lost",
                     "BCR2000: busy setting up the preset for 300 ms"}));
    // "presets" ends with one line per memory. The last is memory 32 with an empty name, and the
    // one 32 lines from the end, memory 1, is marked loaded.
    ASSERT_TRUE(sim.Command("presets"));
    EXPECT_EQ(record.printed.back(), "BCR2000: memory 32 \"\"");
    EXPECT_EQ(record.printed[record.printed.size() - 32],
              "BCR2000: memory 1 \"factory preset 1\" (loaded)");
}
} // namespace
