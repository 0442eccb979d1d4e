/*
 * Drives the BCR2000 simulator through its byte interface and its hardware-style calls, and checks
 * both what it answers and the state it keeps. Helpers build exact messages: BclLine frames a text
 * line with a 14-bit index, Reply builds the answer expected for it, and SendLines plays a script
 * from index 0 and collects each reply's error byte. The LoadedBcr fixture loads kOurPreset before
 * each test and drains the log, so those tests start with the preset in the edit buffer and in
 * memory 1, and with nothing logged. Tests then turn encoders, press buttons, or send control
 * changes and preset requests, and compare the returned messages with hand-built ones.
 */
#include "sim/bcr2000_sim.h"

#include <chrono>
#include <gtest/gtest.h>
#include <optional>

namespace {
// Frames one text line as a SysEx message: the fixed header, then the device and model bytes, then
// command byte 0x20, then the index as two seven-bit bytes, then the raw characters, then 0xF7.
// Characters are copied unchecked, so a test can put a control byte into the text.
MidiMessage BclLine(int index, const std::string& text, uint8_t device = 0x00,
                    uint8_t model = 0x15) {
    // The index goes high part first. For example, 200 becomes 0x01 then 0x48 (1 × 128 + 72). The
    // split holds only for indexes below 16384.
    MidiMessage m = {0xF0,
                     0x00,
                     0x20,
                     0x32,
                     device,
                     model,
                     0x20,
                     static_cast<uint8_t>(index >> 7),
                     static_cast<uint8_t>(index & 0x7F)};
    for (char c : text)
        m.push_back(static_cast<uint8_t>(c));
    m.push_back(0xF7);
    return m;
}

// Builds the answer the sim is expected to send for a line: command byte 0x21, the same two index
// bytes as BclLine, then the error code, where 0 means the line was taken. Unlike in BclLine, the
// model byte is fixed.
MidiMessage Reply(int index, int error, uint8_t device = 0x00) {
    return {0xF0,
            0x00,
            0x20,
            0x32,
            device,
            0x15,
            0x21,
            static_cast<uint8_t>(index >> 7),
            static_cast<uint8_t>(index & 0x7F),
            static_cast<uint8_t>(error),
            0xF7};
}

// Passes the message to Receive with no time argument and returns whatever the sim answered, which
// may be nothing.
MidiMessages Send(Bcr2000Sim& sim, const MidiMessage& bytes) {
    return sim.Receive(bytes.data(), bytes.size());
}

// Sends the lines with indexes 0, 1, 2, … and returns each line's error code.
std::vector<int> SendLines(Bcr2000Sim& sim, const std::vector<std::string>& lines) {
    std::vector<int> errors;
    for (size_t i = 0; i < lines.size(); ++i) {
        const MidiMessages replies = Send(sim, BclLine(static_cast<int>(i), lines[i]));
        // Every line must draw exactly one reply, with its error code at byte 9 as laid out by
        // Reply. A missing reply is recorded as −1, so the caller's vector comparison still fails
        // visibly.
        EXPECT_EQ(replies.size(), 1u) << lines[i];
        errors.push_back(replies.empty() ? -1 : replies[0][9]);
    }
    return errors;
}

// Builds a control-change message with the channel counted from 1, so Cc(2, 10, 3) is B1 0A 03.
MidiMessage Cc(int channel, int controller, int value) {
    return {static_cast<uint8_t>(0xB0 | (channel - 1)), static_cast<uint8_t>(controller),
            static_cast<uint8_t>(value)};
}

// A preset of our own: one encoder and one button for each behaviour under test.
const std::vector<std::string> kOurPreset = {
    "$rev R1",
    "$preset",
    "  .name 'quorvin test'   ; a comment",
    "  .snapshot off",
    "  .request off",
    "  .egroups 4",
    "  .fkeys on",
    "  .lock off",
    "  .init",
    "$encoder 33",
    "  .easypar CC 1 37 0 63 absolute",
    "  .showvalue on",
    "  .mode 1dot",
    "  .resolution 96 96 96 96",
    "  .default 0",
    "$encoder 34",
    "  .easypar CC 1 38 0 3 absolute",
    "  .resolution 24 24 24 24",
    "$encoder 35",
    "  .easypar CC 2 10 0 1000 absolute/14",
    "  .resolution 192",
    "  .default 500",
    "$encoder 36",
    "  .easypar CC 1 60 0 127 relative-2",
    "$button 33",
    "  .easypar CC 1 29 2 0 increment 1",
    "  .showvalue on",
    "  .default 0",
    "$button 34",
    "  .easypar CC 1 30 127 0 toggleon",
    "$button 35",
    "  .easypar CC 1 31 127 0 toggleoff",
    "$button 36",
    "  .easypar CC 1 32 100 off toggleoff",
    "$store 1",
    "$end",
};

// Fixture whose sim has taken kOurPreset line by line; the preset's $store 1 puts it in memory 1
// as well as in the edit buffer.
class LoadedBcr : public ::testing::Test {
protected:
    void SetUp() override {
        const std::vector<int> errors = SendLines(sim, kOurPreset);
        // Every line, $end included, must reply with code 0, or the test stops here.
        ASSERT_EQ(errors, std::vector<int>(kOurPreset.size(), 0));
        // Drains the log written while loading, so a test's TakeLog().front() is the first entry
        // that test caused.
        sim.TakeLog();
    }
    Bcr2000Sim sim;
};

// Samples the factory layout: encoder 33 sends controller 81 and button 49 sends controller 105.
// Encoder values start at 0, so a turn of 2 sends 2; a press sends 127 and a release sends 0.
TEST(Bcr2000Sim, StartsWithTheFactoryPreset) {
    Bcr2000Sim sim;
    EXPECT_EQ(sim.Turn(1, 1), MidiMessages{Cc(1, 1, 1)});
    EXPECT_EQ(sim.Turn(33, 2), MidiMessages{Cc(1, 81, 2)});
    EXPECT_EQ(sim.Turn(56, 1), MidiMessages{Cc(1, 104, 1)});
    EXPECT_EQ(sim.Press(1), MidiMessages{Cc(1, 33, 127)});
    EXPECT_EQ(sim.Press(48), MidiMessages{Cc(1, 80, 127)});
    EXPECT_EQ(sim.Press(49), MidiMessages{Cc(1, 105, 127)});
    EXPECT_EQ(sim.Release(49), MidiMessages{Cc(1, 105, 0)});
}

// Beyond parsing, .init must wipe the factory controls and .default must set the starting value,
// as encoder 35 shows with 500.
TEST_F(LoadedBcr, TakesItsOwnPresetLineByLine) {
    EXPECT_EQ(sim.EditBuffer().name, "quorvin test");
    EXPECT_FALSE(sim.Encoder(1).programmed) << ".init clears the factory controls";
    const BcrEncoder& e = sim.Encoder(33);
    EXPECT_TRUE(e.programmed);
    EXPECT_EQ(e.controller, 37);
    EXPECT_EQ(e.maximum, 63);
    EXPECT_EQ(e.ring, "1dot");
    EXPECT_EQ(sim.Encoder(35).value, 500);
    EXPECT_EQ(sim.Button(33).mode, ButtonMode::Increment);
    // Value2 "off" on button 36 leaves value2 empty rather than 0.
    EXPECT_FALSE(sim.Button(36).value2.has_value());
}

TEST(Bcr2000Sim, RepliesWithItsDeviceAndTheLinesIndex) {
    // Device number 3 is written as byte 0x02 on the wire. 0x7F in a line's device and model bytes
    // reaches any unit, and the reply still carries the unit's own device byte.
    Bcr2000Sim sim(3);
    EXPECT_EQ(Send(sim, BclLine(0, "$rev R1", 0x02)), MidiMessages{Reply(0, 0, 0x02)});
    EXPECT_EQ(Send(sim, BclLine(1, "$preset", 0x7F, 0x7F)), MidiMessages{Reply(1, 0, 0x02)});
    // Lines for another device or model never reach the parser, so the index expected next stays
    // at 2.
    EXPECT_TRUE(Send(sim, BclLine(2, "$end", 0x00)).empty()) << "device id 1";
    EXPECT_TRUE(Send(sim, BclLine(2, "$end", 0x02, 0x14)).empty()) << "a BCF2000 line";
    EXPECT_EQ(Send(sim, BclLine(2, "$end", 0x02)), MidiMessages{Reply(2, 0, 0x02)});
    // Indexes run over 14 bits, high part first.
    Send(sim, BclLine(0, "$rev R1", 0x02));
    for (int i = 1; i < 200; ++i)
        Send(sim, BclLine(i, "", 0x02));
    EXPECT_EQ(Send(sim, BclLine(200, "$end", 0x02)), MidiMessages{Reply(200, 0, 0x02)});
}

// Who is there: answered for its own device number or any, and for its model or any.
TEST(Bcr2000Sim, AnswersTheIdentityRequestWithItsDeviceAndVersion) {
    Bcr2000Sim sim(3);
    const auto ask = [](uint8_t device, uint8_t model) {
        const uint8_t request[] = {0xF0, 0x00, 0x20, 0x32, device, model, 0x01, 0xF7};
        return MidiMessage(std::begin(request), std::end(request));
    };
    // The answer is 20 bytes, all 0xF7 at first. The 7-byte header and the 12 characters fill
    // bytes 0–18, which leaves the last byte as the end byte.
    MidiMessage answer(20, 0xF7);
    const uint8_t header[] = {0xF0, 0x00, 0x20, 0x32, 0x02, 0x15, 0x02};
    const std::string text = "BCR2000 1.10";
    std::copy(std::begin(header), std::end(header), answer.begin());
    std::copy(text.begin(), text.end(), answer.begin() + 7);
    // Any device with its own model, its own device with its own model, and its own device with
    // any model must each give the same answer.
    for (const MidiMessage& request : {ask(0x7F, 0x15), ask(0x02, 0x15), ask(0x02, 0x7F)})
        EXPECT_EQ(Send(sim, request), MidiMessages{answer});
    EXPECT_TRUE(Send(sim, ask(0x00, 0x15)).empty()) << "device id 1";
    EXPECT_TRUE(Send(sim, ask(0x7F, 0x14)).empty()) << "a BCF2000";
    EXPECT_TRUE(Send(sim, {0xF0, 0x42, 0x40, 0xF7}).empty()) << "the DW-6000's request";
}

TEST(Bcr2000Sim, AnswersEachFaultWithItsErrorCode) {
    struct Case {
        std::vector<std::string> lines; // every line before the last must succeed
        BclError error;
    };
    // Several cases pin down which of two near errors wins. An NRPN or inc/dec type gives
    // InvalidArgument, but "off" where a toggleon button needs a number gives NotANumber. An
    // unquoted name is invalid, while a quoted one of 25 characters is too much data. A $store
    // leaves no control open, so a later .default gives WrongContext.
    const Case cases[] = {
        {{"$rev R1", "$frobnicate"}, BclError::UnknownToken},
        {{"$rev R1", "$encoder 33", ".sparkle on"}, BclError::UnknownToken},
        {{"$rev R1", "$encoder 33", "easypar CC 1 37 0 63 absolute"}, BclError::DataWithoutToken},
        {{"$rev R1", "$encoder 33", ".easypar CC 1 37 0 63"}, BclError::ArgumentMissing},
        {{"$rev R1", "$encoder"}, BclError::ArgumentMissing},
        {{"$rev R1", "$button 33", ".easypar CC 1 29 2 0 increment"}, BclError::ArgumentMissing},
        {{"$rev F1"}, BclError::WrongDevice},
        {{"$rev R2"}, BclError::WrongRevision},
        {{"$preset"}, BclError::MissingRevision},
        {{"$rev R1", "$end", "$preset"}, BclError::MissingRevision},
        {{"$rev R1", "$encoder 57"}, BclError::BadItemIndex},
        {{"$rev R1", "$button 0"}, BclError::BadItemIndex},
        {{"$rev R1", "$encoder 3x"}, BclError::NotANumber},
        {{"$rev R1", "$encoder 33", ".easypar CC 1 x 0 63 absolute"}, BclError::NotANumber},
        {{"$rev R1", "$encoder 33", ".easypar CC 17 37 0 63 absolute"}, BclError::ValueOutOfRange},
        {{"$rev R1", "$encoder 33", ".easypar CC 1 37 0 128 absolute"}, BclError::ValueOutOfRange},
        {{"$rev R1", "$encoder 33", ".easypar CC 1 37 0 63 absolute", ".default 64"},
         BclError::ValueOutOfRange},
        {{"$rev R1", "$preset", ".egroups 5"}, BclError::ValueOutOfRange},
        {{"$rev R1", "$store 33"}, BclError::ValueOutOfRange},
        {{"$rev R1", "$encoder 33", ".mode sparkle"}, BclError::InvalidArgument},
        {{"$rev R1", "$encoder 33", ".easypar NRPN 1 37 0 63 absolute"}, BclError::InvalidArgument},
        {{"$rev R1", "$encoder 33", ".easypar CC 1 37 0 63 inc/dec"}, BclError::InvalidArgument},
        {{"$rev R1", "$button 33", ".easypar CC 1 29 127 off toggleon"}, BclError::NotANumber},
        {{"$rev R1", "$preset", ".lock maybe"}, BclError::InvalidArgument},
        {{"$rev R1", "$preset", ".name quorvin"}, BclError::InvalidArgument},
        {{"$rev R1", "$preset", ".name 'twenty-five characters!!!'"}, BclError::TooMuchData},
        {{"$rev R1", "$encoder 33", ".showvalue on off"}, BclError::WrongArgumentCount},
        {{"$rev R1", "$preset 1"}, BclError::WrongArgumentCount},
        {{"$rev R1", "$encoder 33", ".name 'x'"}, BclError::WrongContext},
        {{"$rev R1", "$preset", ".mode 1dot"}, BclError::WrongContext},
        {{"$rev R1", "$button 33", ".mode 1dot"}, BclError::WrongContext},
        {{"$rev R1", "$encoder 33", "$store 2", ".default 0"}, BclError::WrongContext},
        {{"$rev R1", "$preset", ".name 'tab\x01'"}, BclError::InvalidCommand},
    };
    // Each case runs on a new sim, so nothing carries over; only the last line's code is compared
    // with the error, and every earlier line must give 0.
    for (const Case& c : cases) {
        Bcr2000Sim sim;
        std::vector<int> expected(c.lines.size(), 0);
        // The BclError values are the codes sent on the wire, hence the cast.
        expected.back() = static_cast<int>(c.error);
        EXPECT_EQ(SendLines(sim, c.lines), expected) << c.lines.back();
    }
}

// The controller keeps its own count: a line out of sequence is refused and leaves the
// count where it was, so every line after a lost one is refused until the sender sends
// the index the controller waits for.
TEST(Bcr2000Sim, RefusesALineOutOfSequenceAndKeepsItsOwnCount) {
    Bcr2000Sim sim;
    Send(sim, BclLine(0, "$rev R1"));
    Send(sim, BclLine(1, "$encoder 33"));
    // Index 3 arrives while 2 is expected, so it is refused with code 22 and the encoder is left
    // as it was.
    EXPECT_EQ(Send(sim, BclLine(3, ".easypar CC 1 37 0 63 absolute")), MidiMessages{Reply(3, 22)});
    EXPECT_EQ(sim.Encoder(33).programmed, false);
    EXPECT_EQ(Send(sim, BclLine(4, ".easypar CC 1 37 0 63 absolute")), MidiMessages{Reply(4, 22)})
        << "the sender's numbering is not taken";
    EXPECT_EQ(sim.Encoder(33).programmed, false);
    // Only index 2, the one still awaited, is taken, and it moves the count on to 3.
    EXPECT_EQ(Send(sim, BclLine(2, ".easypar CC 1 37 0 63 absolute")), MidiMessages{Reply(2, 0)});
    EXPECT_EQ(sim.Encoder(33).programmed, true);
    EXPECT_EQ(Send(sim, BclLine(3, ".default 1")), MidiMessages{Reply(3, 0)});
    // Resending index 3 after it was taken is also out of sequence, so its .default 2 does not
    // apply.
    EXPECT_EQ(Send(sim, BclLine(3, ".default 2")), MidiMessages{Reply(3, 22)}) << "a repeat";
    EXPECT_EQ(sim.Encoder(33).value, 1);
    // Going back to index 1 is refused even for $rev; only index 0 restarts the count.
    EXPECT_EQ(Send(sim, BclLine(1, "$rev R1")), MidiMessages{Reply(1, 22)});
    // A new block starts the count again.
    EXPECT_EQ(Send(sim, BclLine(0, "$rev R1")), MidiMessages{Reply(0, 0)});
    EXPECT_EQ(Send(sim, BclLine(1, "$end")), MidiMessages{Reply(1, 0)});
}

TEST_F(LoadedBcr, EncoderMovesByResolutionOverNinetySix) {
    struct Case {
        int encoder;
        std::vector<int> detents;
        std::vector<MidiMessages> sent;
    };
    // Encoder 34 trace: 1 + 2 detents at resolution 24 is 72/96 of a step, and the third turn
    // reaches 96 for value 1. Then 4 × 24 = 96 more gives value 2. Encoder 35 trace: 500 + 3 × 2 =
    // 506, sent as 3 on controller 10 and 122 on controller 42, the second controller 32 above the
    // first.
    const Case cases[] = {
        // Resolution 96: one step a detent.
        {33, {5, -2}, {{Cc(1, 37, 5)}, {Cc(1, 37, 3)}}},
        // Resolution 24: four detents make a step, and part-way turns add up.
        {34, {1, 2, 1, 4}, {{}, {}, {Cc(1, 38, 1)}, {Cc(1, 38, 2)}}},
        // Resolution 192 on a 14-bit encoder: two steps a detent, high seven bits first.
        {35, {3}, {{Cc(2, 10, 506 >> 7), Cc(2, 42, 506 & 0x7F)}}},
    };
    // Each encoder's turns run in order on the same fixture, so part-way turns carry over from one
    // turn to the next.
    for (const Case& c : cases)
        for (size_t k = 0; k < c.detents.size(); ++k)
            EXPECT_EQ(sim.Turn(c.encoder, c.detents[k]), c.sent[k])
                << "encoder " << c.encoder << " turn " << k;
}

// Each of the four speeds moves by positions × its resolution / 96; what a position adds
// short of a whole step is kept, whatever the speed of the next turn.
TEST(Bcr2000Sim, EachSpeedMovesByItsOwnResolution) {
    Bcr2000Sim sim;
    ASSERT_EQ(SendLines(sim, {"$rev R1", "$encoder 37", ".easypar CC 1 39 0 12 absolute",
                              ".resolution 24 48 96 192", "$end"}),
              std::vector<int>(5, 0));
    struct Case {
        int speed;
        int detents;
        MidiMessages sent;
    };
    // The remainder is kept in 96ths across speeds. Speed 1 gives 72, then 96 makes value 1 with 0
    // left; then 48, and 48 + 48 makes value 2. Speed 3 adds 2 for value 4, speed 4 adds 2 a
    // position for value 6, and −2 positions take 4 back to 2.
    const Case cases[] = {
        {1, 3, {}},              // 72/96 of a step
        {1, 1, {Cc(1, 39, 1)}},  // the fourth position makes it whole
        {2, 1, {}},              // 48/96
        {1, 2, {Cc(1, 39, 2)}},  // 48 + 2 × 24 across the two speeds
        {3, 2, {Cc(1, 39, 4)}},  // one step a position
        {4, 1, {Cc(1, 39, 6)}},  // two a position: a value skipped
        {4, -2, {Cc(1, 39, 2)}}, // and back
    };
    for (const Case& c : cases)
        EXPECT_EQ(sim.Turn(37, c.detents, c.speed), c.sent)
            << "speed " << c.speed << ", " << c.detents << " detents";
}

// After a turn the encoder ignores control changes for it until the dead time has passed,
// both bytes of a 14-bit one; the other controls take theirs, and so does one whose turn
// sent nothing (past the end of its range).
TEST_F(LoadedBcr, AnEncoderJustTurnedIgnoresValuesForTheDeadTime) {
    using std::chrono::milliseconds;
    // Every turn happens at one fixed time, 5000 ms after the clock's epoch, so each case's offset
    // from the turn is exact.
    sim.SetDeadTime(milliseconds(100));
    const Bcr2000Sim::Clock::time_point turned =
        Bcr2000Sim::Clock::time_point() + milliseconds(5000);
    ASSERT_EQ(sim.Turn(33, 5, 1, turned), MidiMessages{Cc(1, 37, 5)});
    sim.Turn(35, 1, 1, turned);
    // Encoder 35's value is read back rather than computed, because the test only checks that it
    // stays put.
    const int wide = sim.Encoder(35).value;
    // Encoder 34 is already at 0, so this turn sends nothing, and the header comment says it then
    // takes its CC.
    ASSERT_EQ(sim.Turn(34, -1, 1, turned), MidiMessages{}) << "at 0 already";
    struct Case {
        int afterMs;
        MidiMessage message;
        int encoder;
        int value; // the encoder's value then
    };
    // The CC is dropped at 0 and at 99 ms and taken at exactly 100 ms, so the dead time ends as
    // soon as the full time has passed.
    const Case cases[] = {
        {0, Cc(1, 37, 40), 33, 5},    {99, Cc(1, 37, 41), 33, 5},
        {50, Cc(1, 38, 2), 34, 2}, // turned, but nothing sent
        {60, Cc(2, 10, 1), 35, wide}, {60, Cc(2, 42, 1), 35, wide},
        {100, Cc(1, 37, 42), 33, 42},
    };
    for (const Case& c : cases) {
        sim.Receive(c.message.data(), c.message.size(), turned + milliseconds(c.afterMs));
        EXPECT_EQ(sim.Encoder(c.encoder).value, c.value) << c.afterMs << " ms after the turn";
    }
    // After the fixture drained the log, its first entry is the message refused at 0 ms.
    EXPECT_EQ(sim.TakeLog().front(),
              "encoder 33 ignored CC 37 = 40 (dead time: turned 0 ms before)");
}

TEST_F(LoadedBcr, EncoderStopsAtItsRangeAndSendsOnlyChanges) {
    // At 0, a turn down clamps to 0; that is no change, so nothing is sent.
    EXPECT_EQ(sim.Turn(33, -3), MidiMessages{});
    EXPECT_EQ(sim.Turn(33, 60), MidiMessages{Cc(1, 37, 60)});
    // 60 + 10 clamps to the maximum, 63.
    EXPECT_EQ(sim.Turn(33, 10), MidiMessages{Cc(1, 37, 63)});
    EXPECT_EQ(sim.Turn(33, 1), MidiMessages{});
    EXPECT_EQ(sim.Encoder(33).value, 63);
    // 100 detents at resolution 24 make 25 steps, clamped to the maximum of 3.
    EXPECT_EQ(sim.Turn(34, 100), MidiMessages{Cc(1, 38, 3)});
    // 1000 detents at resolution 192 make 2000 steps from 500, clamped to 1000, which is sent as 7
    // and 104.
    EXPECT_EQ(sim.Turn(35, 1000), (MidiMessages{Cc(2, 10, 1000 >> 7), Cc(2, 42, 1000 & 0x7F)}));
}

TEST_F(LoadedBcr, RelativeEncoderSendsTheStep) {
    // relative-2 writes a step as 64 plus the step, so +3 gives 67 and −2 gives 62.
    EXPECT_EQ(sim.Turn(36, 3), MidiMessages{Cc(1, 60, 67)});
    EXPECT_EQ(sim.Turn(36, -2), MidiMessages{Cc(1, 60, 62)});
}

TEST(Bcr2000Sim, RelativeModesWriteTheStepTheirOwnWay) {
    // Expected codes for +3 and −3: relative-1 gives 3 and 125 (128 − 3), relative-2 gives 67 and
    // 61 (64 ± 3), and relative-3 gives 3 and 67 (64 + 3 for the step down).
    const std::pair<const char*, std::pair<int, int>> modes[] = {
        {"relative-1", {3, 125}}, {"relative-2", {67, 61}}, {"relative-3", {3, 67}}};
    for (const auto& [mode, codes] : modes) {
        Bcr2000Sim sim;
        // No $end is sent and the replies go unchecked; the turns rely on .easypar taking effect
        // as soon as its line is taken.
        SendLines(sim, {"$rev R1", "$encoder 1", std::string(".easypar CC 1 5 0 127 ") + mode});
        EXPECT_EQ(sim.Turn(1, 3), MidiMessages{Cc(1, 5, codes.first)}) << mode;
        EXPECT_EQ(sim.Turn(1, -3), MidiMessages{Cc(1, 5, codes.second)}) << mode;
    }
}

TEST(Bcr2000Sim, IncrementButtonWrapsPastValue1BackToValue2) {
    struct Case {
        const char* easypar; // value1 value2 increment step
        std::optional<int> defaultValue;
        std::optional<int> received; // a control change before the presses
        std::vector<int> sent;       // one value a press
    };
    // Traces: with 127 7 increment 40 from default 127, the first press wraps to 7, then goes 47,
    // 87, 127 and wraps again. A received 120 plus 8 passes 127, so that press sends 0. With no
    // .default, the first press steps from 0 to 1.
    const Case cases[] = {
        {"127 7 increment 40", 127, {}, {7, 47, 87, 127, 7}},
        {"127 0 increment 8", 127, 120, {0, 8}},
        {"2 0 increment 1", 2, {}, {0, 1, 2, 0}},
        {"2 0 increment 1", {}, {}, {1, 2, 0}},
        {"2 0 increment 1", 2, 1, {2, 0, 1}},
        // value1 below value2: stuck at value2, whatever the default.
        {"0 2 increment 1", 0, {}, {2, 2, 2}},
        {"0 2 increment 1", 1, {}, {2, 2}},
    };
    for (const Case& c : cases) {
        Bcr2000Sim sim;
        std::vector<std::string> lines = {"$rev R1", "$button 33",
                                          std::string(".easypar CC 1 29 ") + c.easypar};
        if (c.defaultValue)
            lines.push_back(".default " + std::to_string(*c.defaultValue));
        ASSERT_EQ(SendLines(sim, lines), std::vector<int>(lines.size(), 0)) << c.easypar;
        // A received control change replaces the value the next press steps from.
        if (c.received)
            Send(sim, Cc(1, 29, *c.received));
        std::vector<int> sent;
        for (size_t k = 0; k < c.sent.size(); ++k) {
            const MidiMessages messages = sim.Press(33);
            // Increment buttons send only on press, so every release must be silent.
            EXPECT_EQ(sim.Release(33), MidiMessages{});
            ASSERT_EQ(messages.size(), 1u) << c.easypar << " press " << k;
            EXPECT_EQ(messages[0][1], 29);
            sent.push_back(messages[0][2]);
        }
        EXPECT_EQ(sent, c.sent) << c.easypar << " default " << c.defaultValue.value_or(-1)
                                << " received " << c.received.value_or(-1);
    }
}

TEST_F(LoadedBcr, ToggleOnLatches) {
    // toggleon flips on each press: 127 with the LED lit, then 0 with the LED dark. Releases send
    // nothing and leave the LED as it was.
    EXPECT_EQ(sim.Press(34), MidiMessages{Cc(1, 30, 127)});
    EXPECT_TRUE(sim.Button(34).lit);
    EXPECT_EQ(sim.Release(34), MidiMessages{});
    EXPECT_TRUE(sim.Button(34).lit);
    EXPECT_EQ(sim.Press(34), MidiMessages{Cc(1, 30, 0)});
    EXPECT_FALSE(sim.Button(34).lit);
}

TEST_F(LoadedBcr, ToggleOffIsMomentary) {
    EXPECT_EQ(sim.Press(35), MidiMessages{Cc(1, 31, 127)});
    EXPECT_TRUE(sim.Button(35).lit);
    EXPECT_EQ(sim.Release(35), MidiMessages{Cc(1, 31, 0)});
    EXPECT_FALSE(sim.Button(35).lit);
    // value2 "off": nothing on release, but the LED still goes dark.
    EXPECT_EQ(sim.Press(36), MidiMessages{Cc(1, 32, 100)});
    EXPECT_EQ(sim.Release(36), MidiMessages{});
    EXPECT_FALSE(sim.Button(36).lit);
}

// After .init, controls that kOurPreset does not name, such as encoder 1 and button 40, stay
// unprogrammed and silent.
TEST_F(LoadedBcr, UnprogrammedControlsSendNothing) {
    EXPECT_EQ(sim.Turn(1, 5), MidiMessages{});
    EXPECT_EQ(sim.Press(40), MidiMessages{});
    EXPECT_EQ(sim.Release(40), MidiMessages{});
}

TEST_F(LoadedBcr, IncomingControlChangesSetValuesAndLeds) {
    // An incoming CC is not echoed; it only sets the value.
    EXPECT_TRUE(Send(sim, Cc(1, 37, 40)).empty());
    EXPECT_EQ(sim.Encoder(33).value, 40);
    EXPECT_EQ(sim.Turn(33, 1), MidiMessages{Cc(1, 37, 41)}) << "turning goes on from there";
    // 100 is clamped into the encoder's range of 0–63.
    Send(sim, Cc(1, 37, 100));
    EXPECT_EQ(sim.Encoder(33).value, 63) << "held within the range";
    Send(sim, Cc(2, 37, 5));
    EXPECT_EQ(sim.Encoder(33).value, 63) << "another channel";

    struct Case {
        int value;
        bool lit; // button 33 is "2 0 increment": lit nearer 2
    };
    // With values 2 and 0, the LED is lit when the value is nearer 2: 2 and 127 light it, while 1
    // and 0 do not, so the midpoint goes dark. The raw value is stored, 127 included.
    for (const Case c : {Case{2, true}, Case{1, false}, Case{0, false}, Case{127, true}}) {
        Send(sim, Cc(1, 29, c.value));
        EXPECT_EQ(sim.Button(33).lit, c.lit) << c.value;
        EXPECT_EQ(sim.Button(33).value, c.value);
    }
    Send(sim, Cc(1, 29, 1));
    EXPECT_EQ(sim.Press(33), MidiMessages{Cc(1, 29, 2)}) << "steps on from the value received";

    // Controller 10 carries the high seven bits and controller 42 the low seven, so 3 × 128 + 5 =
    // 389.
    Send(sim, Cc(2, 10, 3));
    Send(sim, Cc(2, 42, 5));
    EXPECT_EQ(sim.Encoder(35).value, 3 << 7 | 5);
    // The first log entry since the fixture drained it is the first CC received, the one for
    // encoder 33.
    EXPECT_EQ(sim.TakeLog().front(), "encoder 33 \u2190 40");
}

TEST_F(LoadedBcr, StoresAndRecallsPresets) {
    const std::vector<int> ok(5, 0);
    // Recall 2 loads a memory never stored, $store 3 copies it, and recall 1 brings the fixture's
    // preset back.
    EXPECT_EQ(SendLines(sim, {"$rev R1", "$recall 2", "$store 3", "$recall 1", "$end"}), ok);
    EXPECT_EQ(sim.EditBuffer().name, "quorvin test");
    EXPECT_EQ(SendLines(sim, {"$rev R1", "$recall 3", "$end"}), std::vector<int>(3, 0));
    // Memory 3 holds the copy of the never-stored memory 2, so encoder 33 is unprogrammed after
    // recalling it.
    EXPECT_FALSE(sim.Encoder(33).programmed) << "preset 2 was never stored";
}

// F0 00 20 32 00 15 <command> <argument> F7: the requests about presets.
MidiMessage Request(uint8_t command, uint8_t argument) {
    // Device byte 0x00 stands for device number 1, as in the identity test.
    return {0xF0, 0x00, 0x20, 0x32, 0x00, 0x15, command, argument, 0xF7};
}

// The text of each BCL line among the messages.
std::vector<std::string> LineTexts(const MidiMessages& messages) {
    // A BCL line is any message longer than 10 bytes with 0x20 at offset 6, and its text runs from
    // byte 9 up to the final byte. Replies, which use 0x21, and shorter messages are skipped.
    std::vector<std::string> texts;
    for (const MidiMessage& m : messages)
        if (m.size() > 10 && m[6] == 0x20)
            texts.emplace_back(m.begin() + 9, m.end() - 1);
    return texts;
}

// Stored in memory 1 by the fixture, "quorvin test" is where PRESET < and > start from;
// each load makes the controller busy, and .lock on keeps the preset.
TEST_F(LoadedBcr, StoresRecallsSelectsAndStepsThroughItsMemories) {
    EXPECT_EQ(sim.ActiveMemory(), 1);
    // TakeLoaded reports a pending load and clears it, so the next call at this point would be
    // false.
    EXPECT_TRUE(sim.TakeLoaded()) << "the preset received is set up at its $end";
    EXPECT_EQ(SendLines(sim, {"$rev R1", "$store 5", "$end"}), std::vector<int>(3, 0));
    EXPECT_EQ(sim.Stored(5).name, "quorvin test");
    // From memory 5, PRESET > (button 64) moves to memory 6, which holds nothing, so the name is
    // empty.
    EXPECT_TRUE(sim.Press(64).empty()) << "PRESET > sends nothing";
    sim.Release(64);
    EXPECT_EQ(sim.ActiveMemory(), 6);
    EXPECT_EQ(sim.EditBuffer().name, "");
    // PRESET < twice takes memory 6 back to 4.
    sim.Press(63);
    sim.Press(63);
    EXPECT_EQ(sim.ActiveMemory(), 4);
    // Request 0x22 counts presets from 0, so argument 4 selects memory 5.
    EXPECT_TRUE(Send(sim, Request(0x22, 4)).empty()); // select preset 4: memory 5
    EXPECT_EQ(sim.ActiveMemory(), 5);
    EXPECT_TRUE(sim.TakeLoaded());
    EXPECT_FALSE(sim.TakeLoaded());
    EXPECT_EQ(sim.EditBuffer().name, "quorvin test");
    // A received preset with .lock on sits in memory 0 and stops PRESET > from moving.
    EXPECT_EQ(SendLines(sim, {"$rev R1", "$preset", "  .lock on", "$end"}), std::vector<int>(4, 0));
    EXPECT_EQ(sim.ActiveMemory(), 0) << "received, not stored";
    sim.Press(64);
    EXPECT_EQ(sim.ActiveMemory(), 0) << "locked";
    // 32 is past the last preset, 31, so the request is ignored and the memory stays at 0.
    Send(sim, Request(0x22, 32)); // no preset 32 (0-31)
    EXPECT_EQ(sim.ActiveMemory(), 0);
}

TEST_F(LoadedBcr, AnswersTheNamesAndAPresetAsTheLinesThatMakeItAgain) {
    // 0x42 with 0x7E asks for every name: one reply per memory, 32 in all.
    const MidiMessages names = Send(sim, Request(0x42, 0x7E));
    ASSERT_EQ(names.size(), 32u);
    // Each name reply has the reply layout up to the index (0x21 and the memory in two bytes),
    // then the name padded with spaces to 24 characters, and no error byte.
    MidiMessage first = {0xF0, 0x00, 0x20, 0x32, 0x00, 0x15, 0x21, 0x00, 0x00};
    for (const char c : std::string("quorvin test            "))
        first.push_back(static_cast<uint8_t>(c));
    first.push_back(0xF7);
    EXPECT_EQ(names[0], first);
    // The last reply's low index byte is 31.
    EXPECT_EQ(names[31][8], 31);

    // The edit buffer's lines, and memory 1's, played into a factory-fresh controller
    // make the same controls again.
    const std::vector<std::string> texts = LineTexts(Send(sim, Request(0x40, 0x7F)));
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts.front(), "$rev R1");
    // The name line keeps its two-space indent but drops kOurPreset's extra spaces and trailing
    // comment.
    EXPECT_EQ(texts[2], "  .name 'quorvin test'");
    EXPECT_EQ(texts.back(), "$end");
    const auto controls = [](const Bcr2000Sim& bcr) {
        std::vector<std::string> lines = bcr.DescribeControls();
        lines.erase(lines.begin()); // the preset's name and where it came from
        return lines;
    };
    // Both the edit buffer and memory 1 must replay into a new sim with every line taken, and must
    // give the same controls.
    for (const uint8_t which : {uint8_t{0x7F}, uint8_t{0x00}}) {
        const std::vector<std::string> made = LineTexts(Send(sim, Request(0x40, which)));
        Bcr2000Sim fresh;
        EXPECT_EQ(SendLines(fresh, made), std::vector<int>(made.size(), 0));
        EXPECT_EQ(fresh.EditBuffer().name, "quorvin test");
        EXPECT_EQ(controls(fresh), controls(sim));
    }

    // With answersEditBuffer off, the sim ignores the edit-buffer request but still sends memory
    // 1.
    Bcr2000Sim silent(1, {.answersEditBuffer = false});
    EXPECT_TRUE(Send(silent, Request(0x40, 0x7F)).empty());
    EXPECT_FALSE(Send(silent, Request(0x40, 0x00)).empty());
    // Device byte 0x05 is not this sim's, so nothing comes back.
    EXPECT_TRUE(Send(sim, {0xF0, 0x00, 0x20, 0x32, 0x05, 0x15, 0x42, 0x7E, 0xF7}).empty())
        << "another device id's";
}

TEST_F(LoadedBcr, PowerOnLosesTheEditBufferAndLoadsPresetOneOrTheLastLoaded) {
    struct Case {
        bool powerOnLast;
        int memory;
        const char* name;
    };
    // With powerOnLast off, power-on loads memory 1, which still holds the factory preset because
    // kOurPreset went to memory 7. With it on, power-on loads the last memory loaded, which is 7.
    for (const Case c : {Case{false, 1, "factory preset 1"}, Case{true, 7, "quorvin test"}}) {
        Bcr2000Sim bcr(1, {.powerOnLast = c.powerOnLast});
        std::vector<std::string> lines = kOurPreset;
        // Replaces the second-to-last line, $store 1, so memory 1 keeps the factory preset.
        lines[lines.size() - 2] = "$store 7";
        SendLines(bcr, lines);
        // A preset received but not stored, which power-on must discard.
        SendLines(bcr, {"$rev R1", "$preset", "  .name 'not stored'", "$end"});
        bcr.TakeLoaded();
        bcr.PowerOn();
        EXPECT_EQ(bcr.ActiveMemory(), c.memory);
        EXPECT_EQ(bcr.EditBuffer().name, c.name);
        // Power-on counts as a load, so the flag is set again.
        EXPECT_TRUE(bcr.TakeLoaded());
    }
}
} // namespace
