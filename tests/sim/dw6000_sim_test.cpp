/*
 * Tests Dw6000Sim, a simulated synth that takes raw MIDI bytes through Receive and returns the
 * messages it sends back. It holds an edit buffer, 64 stored programs and a log of text lines that
 * TakeLog hands over. Each test builds a fresh simulator from Dw6000Settings (channel, format-byte
 * reading, write protection, OMNI, load time, expansion bits, drop counters), sends messages and
 * checks the answers, the edit buffer, the programs and the log together. Send and DumpOf build
 * the inputs and the expected dumps. The last test covers the mapping between program numbers and
 * their two-digit names.
 */
#include "sim/dw6000_sim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <string>
#include <vector>

namespace {
// Uses the two-argument Receive, with no time given, unlike the load-time test, which passes a
// time to each call.
MidiMessages Send(Dw6000Sim& sim, const MidiMessage& bytes) {
    return sim.Receive(bytes.data(), bytes.size());
}

// Builds a dump the way the simulator answers a data save request: five header bytes, the 26 patch
// bytes, then F7, 32 bytes in all. With sysexOnChannel the tests pass 0x30 | (channel - 1), so
// channel 3 gives 0x32.
MidiMessage DumpOf(const Dw6000Patch& patch, uint8_t format = 0x30) {
    MidiMessage dump = {0xF0, 0x42, format, 0x04, 0x40};
    for (uint8_t byte : patch)
        dump.push_back(byte);
    dump.push_back(0xF7);
    return dump;
}

// Program 11 as the simulator starts with it: MG Delay (byte 21) 11.
const Dw6000Patch kProgram11 = {0x01, 0x09, 0x11, 0x10, 0x06, 0x2D, 0x07, 0x1B, 0x0A,
                                0x02, 0x08, 0x0C, 0x1C, 0x1D, 0x17, 0x0D, 0x1C, 0x11,
                                0x02, 0x0D, 0x19, 0x4B, 0x13, 0x0A, 0x17, 0x19};

// A patch with every byte alike, easy to tell apart from the seeded programs in dumps and in
// written programs.
Dw6000Patch PatchFilledWith(uint8_t byte) {
    Dw6000Patch patch;
    patch.fill(byte);
    return patch;
}

// Each case runs on its own simulator and checks three things: the reply, that the edit buffer is
// unchanged, and that program 5 changes only on a completed write.
TEST(Dw6000Sim, AnswersEachRequestKind) {
    // Selects which reply the switch below builds; None expects an empty result.
    enum class Answer { None, Dump, DeviceId, WriteCompleted, WriteError };
    struct Case {
        const char* what;
        Dw6000Settings settings;
        MidiMessage in;
        Answer answer;
    };
    // The reference's reading (30 only, whatever its channel) and the other (3n only, n its
    // channel), on channel 1 and on channel 3.
    const Dw6000Settings plain;
    // Channel 3 but the plain reading, so its format byte stays 0x30.
    const Dw6000Settings plain3{.channel = 3};
    // Channel 3 with the on-channel reading: only format byte 0x32 reaches it.
    const Dw6000Settings onChannel3{.channel = 3, .sysexOnChannel = true};
    const Dw6000Settings protectedWrite{.writeProtected = true};
    // Every write request here names program 5 (0x05), which is what the check on Program(5)
    // relies on; 0x40 is one past the last program and is not answered.
    const Case cases[] = {
        {"data save request", plain, {0xF0, 0x42, 0x30, 0x04, 0x10, 0xF7}, Answer::Dump},
        {"device id request", plain, {0xF0, 0x42, 0x40, 0xF7}, Answer::DeviceId},
        {"write request",
         plain,
         {0xF0, 0x42, 0x30, 0x04, 0x11, 0x05, 0xF7},
         Answer::WriteCompleted},
        {"write request, protected",
         protectedWrite,
         {0xF0, 0x42, 0x30, 0x04, 0x11, 0x05, 0xF7},
         Answer::WriteError},
        {"30 to a synth on 3", plain3, {0xF0, 0x42, 0x30, 0x04, 0x10, 0xF7}, Answer::Dump},
        {"32 to a synth on 3 that takes 30",
         plain3,
         {0xF0, 0x42, 0x32, 0x04, 0x10, 0xF7},
         Answer::None},
        {"31 to a synth on 1", plain, {0xF0, 0x42, 0x31, 0x04, 0x10, 0xF7}, Answer::None},
        {"32 to a synth on 3 that takes 3n",
         onChannel3,
         {0xF0, 0x42, 0x32, 0x04, 0x10, 0xF7},
         Answer::Dump},
        {"30 to a synth on 3 that takes 3n",
         onChannel3,
         {0xF0, 0x42, 0x30, 0x04, 0x10, 0xF7},
         Answer::None},
        {"35 to a synth on 3 that takes 3n",
         onChannel3,
         {0xF0, 0x42, 0x35, 0x04, 0x10, 0xF7},
         Answer::None},
        {"write request 32 on 3, 3n",
         onChannel3,
         {0xF0, 0x42, 0x32, 0x04, 0x11, 0x05, 0xF7},
         Answer::WriteCompleted},
        {"device id request, synth on 3", plain3, {0xF0, 0x42, 0x40, 0xF7}, Answer::DeviceId},
        {"device id request, 3n on 3", onChannel3, {0xF0, 0x42, 0x40, 0xF7}, Answer::DeviceId},
        {"device id request 42, 3n on 3", onChannel3, {0xF0, 0x42, 0x42, 0xF7}, Answer::None},
        {"device id request 41", plain, {0xF0, 0x42, 0x41, 0xF7}, Answer::None},
        {"data dump", plain, DumpOf(PatchFilledWith(0x11)), Answer::None},
        {"data dump, 3n on 3", onChannel3, DumpOf(PatchFilledWith(0x11), 0x32), Answer::None},
        {"other model", plain, {0xF0, 0x42, 0x30, 0x05, 0x10, 0xF7}, Answer::None},
        {"other maker", plain, {0xF0, 0x43, 0x30, 0x04, 0x10, 0xF7}, Answer::None},
        {"truncated", plain, {0xF0, 0x42, 0x30, 0x04, 0x10}, Answer::None},
        {"one byte too many", plain, {0xF0, 0x42, 0x30, 0x04, 0x10, 0x00, 0xF7}, Answer::None},
        {"write to program 64", plain, {0xF0, 0x42, 0x30, 0x04, 0x11, 0x40, 0xF7}, Answer::None},
        {"unknown function", plain, {0xF0, 0x42, 0x30, 0x04, 0x12, 0xF7}, Answer::None},
    };
    for (const Case& c : cases) {
        Dw6000Sim sim(c.settings);
        // The reply's format byte: onChannel3 gives 0x30 | 2 = 0x32, and every other setting gives
        // 0x30 whatever its channel.
        const uint8_t format =
            static_cast<uint8_t>(0x30 | (c.settings.sysexOnChannel ? c.settings.channel - 1 : 0));
        // Taken before sending, because a dump must carry the buffer as it stood when asked and a
        // completed write must copy exactly this.
        const Dw6000Patch before = sim.EditBuffer();
        MidiMessages expected;
        switch (c.answer) {
        case Answer::None:
            break;
        case Answer::Dump:
            expected = {DumpOf(before, format)};
            break;
        case Answer::DeviceId:
            // The device id reply has no function byte; it ends right after the model byte.
            expected = {{0xF0, 0x42, format, 0x04, 0xF7}};
            break;
        case Answer::WriteCompleted:
            // A completed write answers with function 0x21 and a refused one with 0x22; both carry
            // the same format byte as the request's reading.
            expected = {{0xF0, 0x42, format, 0x04, 0x21, 0xF7}};
            break;
        case Answer::WriteError:
            expected = {{0xF0, 0x42, format, 0x04, 0x22, 0xF7}};
            break;
        }
        // Snapshot of program 5, so the cases that must not write can be compared with it.
        const Dw6000Patch program5 = sim.Program(5);
        EXPECT_EQ(Send(sim, c.in), expected) << c.what;
        EXPECT_EQ(sim.EditBuffer(), before) << c.what;
        const bool written = c.answer == Answer::WriteCompleted;
        // Only WriteCompleted may turn program 5 into the edit buffer; a protected or malformed
        // write must leave it as it was.
        EXPECT_EQ(sim.Program(5), written ? before : program5) << c.what;
        if (c.answer == Answer::Dump) {
            // 5 header bytes + 26 patch bytes + F7 = 32.
            EXPECT_EQ(expected[0].size(), 32u);
        }
    }
}

// Function 0x41 carries a byte index and a value; the value replaces the whole byte, and the log
// names every field that byte holds.
TEST(Dw6000Sim, ParameterChangeReplacesTheWholeByte) {
    Dw6000Sim sim;
    EXPECT_TRUE(Send(sim, {0xF0, 0x42, 0x30, 0x04, 0x41, 0x05, 0x28, 0xF7}).empty());
    EXPECT_EQ(sim.EditBuffer()[5], 0x28);
    // 0x28 is 40, logged in decimal.
    EXPECT_EQ(sim.TakeLog(), std::vector<std::string>{"VCF Cutoff = 40"});

    Send(sim, {0xF0, 0x42, 0x30, 0x04, 0x41, 0x12, 0x2A, 0xF7});
    EXPECT_EQ(sim.EditBuffer()[18], 0x2A);
    // A single byte can hold two fields, so one change produces one log line naming both.
    EXPECT_EQ(sim.TakeLog(), std::vector<std::string>{"VCA Sustain = 10, Bend VCF = On"});

    // Codes above a field's panel range are stored and named as the panel would.
    Send(sim, {0xF0, 0x42, 0x30, 0x04, 0x41, 0x00, 0x3F, 0xF7});
    // Byte 0 set to 0x3F gives codes past what the panel offers; they are stored anyway and logged
    // with the panel's names.
    EXPECT_EQ(sim.TakeLog(), std::vector<std::string>{"Assign Mode = INHIBIT, Bend Osc = 15"});

    // The three malformed messages below must all be dropped without touching the buffer.
    const Dw6000Patch before = sim.EditBuffer();
    Send(sim, {0xF0, 0x42, 0x30, 0x04, 0x41, 0x1A, 0x01, 0xF7}); // byte 26: no such byte
    Send(sim, {0xF0, 0x42, 0x31, 0x04, 0x41, 0x05, 0x01, 0xF7}); // format byte not 30
    Send(sim, {0xF0, 0x42, 0x30, 0x04, 0x41, 0x05, 0x01});       // truncated
    EXPECT_EQ(sim.EditBuffer(), before);
}

// The DW-6000 loads no data dump: whatever its length or channel, one sent to it changes
// neither the edit buffer nor a program, is not answered, and the log says why.
TEST(Dw6000Sim, IgnoresADataDumpAndSaysWhy) {
    // why is the reason that must appear in parentheses at the end of the log line.
    struct Case {
        const char* what;
        Dw6000Settings settings;
        MidiMessage in;
        std::string why;
    };
    MidiMessage shortDump = DumpOf(PatchFilledWith(0x22));
    shortDump.erase(shortDump.end() - 2); // 25 data bytes
    MidiMessage longDump = DumpOf(PatchFilledWith(0x22));
    longDump.insert(longDump.end() - 1, 0x00); // 27 data bytes
    // The last two cases fail on the format byte first, so their reason is the format, not the
    // dump.
    const Case cases[] = {
        {"whole dump", {}, DumpOf(PatchFilledWith(0x11)), "the DW-6000 loads no data dump"},
        {"its own edit buffer",
         {},
         DumpOf(Dw6000Sim().EditBuffer()),
         "the DW-6000 loads no data dump"},
        {"25 data bytes", {}, shortDump, "the DW-6000 loads no data dump"},
        {"27 data bytes", {}, longDump, "the DW-6000 loads no data dump"},
        {"30 to a synth on 3",
         {.channel = 3},
         DumpOf(PatchFilledWith(0x11)),
         "the DW-6000 loads no data dump"},
        {"32 to a synth on 3 that takes 3n",
         {.channel = 3, .sysexOnChannel = true},
         DumpOf(PatchFilledWith(0x11), 0x32),
         "the DW-6000 loads no data dump"},
        {"31 to a synth that takes 30",
         {},
         DumpOf(PatchFilledWith(0x11), 0x31),
         "format byte not 30"},
        {"30 to a synth on 3 that takes 3n",
         {.channel = 3, .sysexOnChannel = true},
         DumpOf(PatchFilledWith(0x11)),
         "format byte not 3n of its channel"},
    };
    for (const Case& c : cases) {
        Dw6000Sim sim(c.settings);
        // A second simulator with the same settings is the reference; programs come from a fixed
        // seed, so both start identical.
        const Dw6000Sim untouched(c.settings);
        EXPECT_TRUE(Send(sim, c.in).empty()) << c.what;
        EXPECT_EQ(sim.EditBuffer(), untouched.EditBuffer()) << c.what;
        // Every one of the 64 programs is checked, not only the current one.
        for (int p = 0; p < Dw6000Sim::kProgramCount; ++p)
            EXPECT_EQ(sim.Program(p), untouched.Program(p)) << c.what << ", program " << p;
        // The log line is "ignored", the message in HexBytes form, and the reason in parentheses.
        EXPECT_EQ(sim.TakeLog(),
                  std::vector<std::string>{"ignored " + HexBytes(c.in) + " (" + c.why + ")"})
            << c.what;
        // A data save request still sends the edit buffer as it was.
        const auto format =
            uint8_t(0x30 | (c.settings.sysexOnChannel ? c.settings.channel - 1 : 0));
        // Proves the dump changed nothing: the answer is still the reference simulator's buffer.
        EXPECT_EQ(Send(sim, {0xF0, 0x42, format, 0x04, 0x10, 0xF7}),
                  MidiMessages{DumpOf(untouched.EditBuffer(), format)})
            << c.what;
    }
    // Spells out the expected line by hand, so HexBytes' output (two upper-case hex digits per
    // byte, separated by spaces) is pinned down rather than reused.
    Dw6000Sim sim;
    Send(sim, DumpOf(PatchFilledWith(0x11)));
    std::string line = "ignored F0 42 30 04 40";
    // One " 11" for each of the 26 patch bytes of PatchFilledWith(0x11).
    for (size_t b = 0; b < kDw6000PatchSize; ++b)
        line += " 11";
    EXPECT_EQ(sim.TakeLog(),
              std::vector<std::string>{line + " F7 (the DW-6000 loads no data dump)"});
}

// The device id request in its own form F0 42 40 F7 is answered whatever the channel and
// the reading; the answer carries the format byte of the reading: 30, or 3n on channel n.
TEST(Dw6000Sim, AnswersTheDeviceIdRequestWithItsFormatByte) {
    // Channels 1, 3 and 16 cover both ends; channel 16 with the on-channel reading gives format
    // 0x3F.
    for (const int channel : {1, 3, 16}) {
        for (const bool onChannel : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << "synth on channel " << channel << (onChannel ? ", 3n" : ", 30"));
            Dw6000Sim sim({.channel = channel, .sysexOnChannel = onChannel});
            const Dw6000Patch before = sim.EditBuffer();
            const auto format = uint8_t(0x30 | (onChannel ? channel - 1 : 0));
            // The request itself carries no channel, so every simulator here answers it.
            EXPECT_EQ(Send(sim, {0xF0, 0x42, 0x40, 0xF7}),
                      (MidiMessages{{0xF0, 0x42, format, 0x04, 0xF7}}));
            EXPECT_EQ(sim.TakeLog(), std::vector<std::string>{"device id request: answered"});
            EXPECT_EQ(sim.EditBuffer(), before);
        }
    }
}

// Sets every byte to 3 with parameter changes, writes the buffer to program 63, then reloads it to
// show the write was stored.
TEST(Dw6000Sim, WritesTheEditBufferIntoAProgram) {
    Dw6000Sim sim;
    for (uint8_t byte = 0; byte < kDw6000PatchSize; ++byte)
        Send(sim, {0xF0, 0x42, 0x30, 0x04, 0x41, byte, 0x03, 0xF7});
    // ASSERT stops here, since every later check assumes the buffer holds only 3s.
    ASSERT_EQ(sim.EditBuffer(), PatchFilledWith(0x03));
    // 0x3F addresses the last program, 63.
    EXPECT_EQ(Send(sim, {0xF0, 0x42, 0x30, 0x04, 0x11, 0x3F, 0xF7}),
              (MidiMessages{{0xF0, 0x42, 0x30, 0x04, 0x21, 0xF7}}));
    EXPECT_EQ(sim.Program(63), PatchFilledWith(0x03));
    // Moving to program 0 and back makes the buffer reload from the stored program 63, so its
    // match proves the write and not just an untouched buffer.
    Send(sim, {0xC0, 0x00});
    Send(sim, {0xC0, 0x3F});
    EXPECT_EQ(sim.EditBuffer(), PatchFilledWith(0x03));

    // Protection can be switched on after construction, not only through the settings.
    sim.SetWriteProtected(true);
    // Changes byte 5 to 4 first, so a write slipping through would show up in program 63.
    Send(sim, {0xF0, 0x42, 0x30, 0x04, 0x41, 0x05, 0x04, 0xF7});
    EXPECT_EQ(Send(sim, {0xF0, 0x42, 0x30, 0x04, 0x11, 0x3F, 0xF7}),
              (MidiMessages{{0xF0, 0x42, 0x30, 0x04, 0x22, 0xF7}}));
    EXPECT_EQ(sim.Program(63), PatchFilledWith(0x03));
}

// Every bit a parameter change carries is kept, those no parameter holds included, and a
// write stores the edit buffer bit for bit: a waveform expansion's bits, or any other.
TEST(Dw6000Sim, KeepsBitsNoParameterHoldsThroughParameterChangesAndWrites) {
    struct Case {
        const char* what;
        uint8_t byte;
        uint8_t value;
        const char* log;
    };
    // Each value sets bits next to, or beyond, the parameter's own, such as 0x7F in VCF Cutoff's
    // byte, and the log names only the fields' values.
    const Case cases[] = {
        {"expansion bits with Portamento 5", 1, 0x65, "Portamento = 5"},
        {"expansion bit with Osc1 Level 31", 2, 0x5F, "Osc1 Level = 31"},
        {"bits 6-5 of Osc1 Level's byte, level 0", 2, 0x60, "Osc1 Level = 0"},
        {"bit 6 of VCF Cutoff's byte", 5, 0x7F, "VCF Cutoff = 63"},
        {"bit 6 of Bend VCF's byte", 18, 0x40, "VCA Sustain = 0, Bend VCF = Off"},
        {"bit 6 of Assign Mode's byte", 0, 0x52, "Assign Mode = Poly 2, Bend Osc = 2"},
        {"bit 6 of MG Osc's byte", 22, 0x4F, "Polarity = Normal, MG Osc = 15"},
        {"bit 6 of the waves' byte", 24, 0x7F, "Osc1 Wave = Bell-Gong, Osc2 Wave = Bell-Gong"},
        {"bit 6 of the interval's byte", 25, 0x40, "Osc2 Interval = Unison, Osc2 Detune = 0"},
    };
    // With an expansion that keeps its bank, a parameter change sets its parameters' bits
    // only.
    const auto heldBits = [](int byte) {
        uint8_t held = 0;
        for (const Dw6000Field& field : Dw6000Fields())
            held |= field.byte == byte ? field.mask : 0;
        return held;
    };
    // Runs every case twice: with an expansion that replaces the whole byte, and with one that
    // keeps its bank.
    for (const bool keepsBank : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << (keepsBank ? ", bank kept" : ""));
            Dw6000Sim sim(Dw6000Settings{.expansionBits = true, .expansionKeepsBank = keepsBank});
            Dw6000Patch expected = sim.EditBuffer();
            // Without bank keeping, all seven data bits (0x7F) follow the message; with it, only
            // the fields' bits do.
            const uint8_t owned = keepsBank ? heldBits(c.byte) : 0x7F;
            // Merges the message's owned bits with the old byte's other bits; with owned 0x7F this
            // is just the value.
            expected[c.byte] =
                static_cast<uint8_t>((c.value & owned) | (expected[c.byte] & ~owned));
            Send(sim, {0xF0, 0x42, 0x30, 0x04, 0x41, c.byte, c.value, 0xF7});
            EXPECT_EQ(sim.TakeLog(), std::vector<std::string>{c.log});
            EXPECT_EQ(sim.EditBuffer(), expected);
            // The dump must carry the merged byte too, not only the edit buffer.
            EXPECT_EQ(Send(sim, {0xF0, 0x42, 0x30, 0x04, 0x10, 0xF7}),
                      MidiMessages{DumpOf(expected)});
            // Writes to 0x2A, program 42, then leaves and reloads it, so the stored copy is
            // checked bit for bit.
            Send(sim, {0xF0, 0x42, 0x30, 0x04, 0x11, 0x2A, 0xF7});
            EXPECT_EQ(sim.Program(42), expected);
            Send(sim, {0xC0, 0x00});
            Send(sim, {0xC0, 0x2A});
            EXPECT_EQ(sim.EditBuffer(), expected);
        }
}

// A data save request while a program loads is answered with the sound before its
// program change, the edit buffer as it was; once loaded, with the program and whatever
// parameter changes came meanwhile.
TEST(Dw6000Sim, ARequestWhileAProgramLoadsGetsTheSoundBefore) {
    using Ms = std::chrono::milliseconds;
    // The times in each case are offsets added to this starting time.
    const Dw6000Sim::Time start = Dw6000Sim::Time{} + Ms(1000);
    const MidiMessage request = {0xF0, 0x42, 0x30, 0x04, 0x10, 0xF7};
    const MidiMessage cutoff9 = {0xF0, 0x42, 0x30, 0x04, 0x41, 0x05, 0x09, 0xF7};
    struct Case {
        const char* what;
        int loadMs;
        // Each message goes in at start plus its offset, in order.
        std::vector<std::pair<Ms, MidiMessage>> before; // sent at start plus
        Ms askedAt;
        // the answer: the edit buffer before the program changes, else program 5's
        // (with VCF Cutoff 9 where edited)
        bool soundBefore;
        bool edited;
    };
    // With a 20 ms load begun at 0, asking at 19 still gets the old sound and asking at 20 gets
    // program 5. In the two-change cases the second load ends at 10 + 20 = 30, so 25 is still
    // loading and 30 is not.
    const Case cases[] = {
        {"at once", 0, {{Ms(0), {0xC0, 5}}}, Ms(0), false, false},
        {"during the load", 20, {{Ms(0), {0xC0, 5}}}, Ms(19), true, false},
        {"as it ends", 20, {{Ms(0), {0xC0, 5}}}, Ms(20), false, false},
        {"edited during the load",
         100,
         {{Ms(0), {0xC0, 5}}, {Ms(10), cutoff9}},
         Ms(50),
         true,
         false},
        {"edited, then loaded", 100, {{Ms(0), {0xC0, 5}}, {Ms(10), cutoff9}}, Ms(100), false, true},
        {"a change during another's load",
         20,
         {{Ms(0), {0xC0, 9}}, {Ms(10), {0xC0, 5}}},
         Ms(25),
         true,
         false},
        {"after both loads", 20, {{Ms(0), {0xC0, 9}}, {Ms(10), {0xC0, 5}}}, Ms(30), false, false},
        {"another channel's", 20, {{Ms(0), {0xC1, 5}}}, Ms(0), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // loadTime sets how long a program change leaves its program loading.
        Dw6000Sim sim(Dw6000Settings{.loadTime = Ms(c.loadMs)});
        // The buffer at construction, program 0, is the sound the early answers must carry.
        const Dw6000Patch soundBefore = sim.EditBuffer();
        for (const auto& [at, message] : c.before)
            sim.Receive(message.data(), message.size(), start + at);
        Dw6000Patch program5 = sim.Program(5);
        // Only the edit buffer gets the cutoff change; the stored program 5 stays as it is, so the
        // expected dump is patched here.
        if (c.edited)
            program5[5] = 0x09;
        // A first status byte other than 0xC0 is a program change on another channel, which this
        // simulator on channel 1 does not take.
        const bool otherChannel = c.before.front().second[0] != 0xC0;
        EXPECT_EQ(sim.Receive(request.data(), request.size(), start + c.askedAt),
                  MidiMessages{DumpOf(c.soundBefore ? soundBefore : program5)});
        const std::vector<std::string> log = sim.TakeLog();
        // The last log line is the one for the request; an unchanged buffer with no load pending
        // logs the plain wording.
        EXPECT_EQ(log.back(),
                  c.soundBefore && !otherChannel
                      ? "data save request: sent the sound before the program change (its "
                        "program is still loading)"
                      : "data save request: sent the edit buffer");
    }
}

// With OMNI off only its own channel's program changes are taken; with OMNI on, every
// channel's. Numbers above 63 wrap.
TEST(Dw6000Sim, ProgramChangeOnItsChannelOrWithOmniSelectsAndWraps) {
    struct Case {
        MidiMessage in;
        bool omni;
        int program; // expected afterwards
    };
    // The simulator is on channel 3, status 0xC2. Numbers wrap modulo 64: 0x40 gives 0, 0x45 gives
    // 5, and 0xCF 0x4A under OMNI gives 74 - 64 = 10. Other channels without OMNI leave program 0.
    const Case cases[] = {
        {{0xC2, 0x05}, false, 5}, {{0xC2, 0x3F}, false, 63}, {{0xC2, 0x40}, false, 0},
        {{0xC2, 0x45}, false, 5}, {{0xC2, 0x7F}, false, 63}, {{0xC0, 0x09}, false, 0},
        {{0xC3, 0x09}, false, 0}, {{0xC0, 0x09}, true, 9},   {{0xCF, 0x4A}, true, 10},
        {{0xC2, 0x05}, true, 5},
    };
    for (const Case& c : cases) {
        Dw6000Sim sim({.channel = 3, .omni = c.omni});
        // A received program change is never answered.
        EXPECT_TRUE(Send(sim, c.in).empty());
        EXPECT_EQ(sim.CurrentProgram(), c.program)
            << int(c.in[0]) << " " << int(c.in[1]) << (c.omni ? " omni" : "");
        // Selecting a program also loads it into the edit buffer.
        EXPECT_EQ(sim.EditBuffer(), sim.Program(c.program));
    }
}

TEST(Dw6000Sim, PanelSelectionLoadsAndAnnouncesTheProgram) {
    // On channel 16, the announcement's status byte is 0xCF.
    Dw6000Sim sim({.channel = 16});
    EXPECT_EQ(sim.SelectProgram(10), (MidiMessages{{0xCF, 0x0A}}));
    EXPECT_EQ(sim.CurrentProgram(), 10);
    EXPECT_EQ(sim.EditBuffer(), sim.Program(10));
    // 64 + 7 wraps to program 7 in the message it sends.
    EXPECT_EQ(sim.SelectProgram(64 + 7), (MidiMessages{{0xCF, 0x07}}));
}

// Each program's field codes must lie within maxValue, no bit outside a field's mask may be set,
// all 64 must differ, and a second simulator must produce the same programs.
TEST(Dw6000Sim, StartsWithDistinctValidProgramsFromAFixedSeed) {
    const Dw6000Sim sim;
    std::set<Dw6000Patch> distinct;
    for (int p = 0; p < Dw6000Sim::kProgramCount; ++p) {
        const Dw6000Patch& patch = sim.Program(p);
        distinct.insert(patch);
        // Collects, byte by byte, the OR of the masks of the fields stored there.
        Dw6000Patch held{}; // the bits some field holds
        for (const Dw6000Field& field : Dw6000Fields()) {
            // Code extracts the field's value from its byte, which is what is compared with
            // maxValue.
            EXPECT_LE(field.Code(patch[field.byte]), field.maxValue) << field.name << " " << p;
            held[field.byte] |= field.mask;
        }
        for (size_t b = 0; b < kDw6000PatchSize; ++b)
            EXPECT_EQ(patch[b] & ~held[b], 0) << "byte " << b << " of program " << p;
    }
    EXPECT_EQ(distinct.size(), 64u);
    // Two separate simulators agree, which shows the seed is fixed.
    EXPECT_EQ(Dw6000Sim().Program(37), sim.Program(37));
    EXPECT_EQ(sim.EditBuffer(), sim.Program(0));
}

// Tests of the editor count on these programs: program 11 (number 0, playing at start)
// exactly, and MG Delay and MG Osc across their range 0-31 as factory programs have them,
// not stopped at 3.
TEST(Dw6000Sim, ItsProgramsAreTheOnesTestsCountOn) {
    const Dw6000Sim sim;
    // Program number 0 is the one named "11", as the name mapping test confirms.
    EXPECT_EQ(sim.Program(0), kProgram11);
    // MG Delay sits in the low five bits of byte 21.
    EXPECT_EQ(sim.Program(0)[21] & 0x1F, 11) << "MG Delay of program 11";
    int mgDelayMax = 0;
    int mgOscMax = 0;
    for (int p = 0; p < Dw6000Sim::kProgramCount; ++p) {
        mgDelayMax = std::max(mgDelayMax, sim.Program(p)[21] & 0x1F);
        mgOscMax = std::max(mgOscMax, sim.Program(p)[22] & 0x1F);
    }
    // A maximum above 15 shows values reach into the upper half of 0-31.
    EXPECT_GT(mgDelayMax, 15);
    EXPECT_GT(mgOscMax, 15);
}

// --expansion-bits: the same programs, with a non-zero pattern in the expansion's bits of
// each (byte 1 bits 6-5, byte 2 bit 6) and nothing else added.
TEST(Dw6000Sim, ExpansionBitsAreAddedToEveryProgramAndNothingElse) {
    const Dw6000Sim plain;
    Dw6000Settings settings;
    settings.expansionBits = true;
    const Dw6000Sim expanded(settings);
    std::set<Dw6000Patch> distinct;
    for (int p = 0; p < Dw6000Sim::kProgramCount; ++p) {
        SCOPED_TRACE(testing::Message() << "program " << p);
        const Dw6000Patch& patch = expanded.Program(p);
        distinct.insert(patch);
        // Packs byte 1's bits 6-5 and byte 2's bit 6 into a 3-bit pattern.
        const int pattern = ((patch[1] >> 5) & 0x3) | (((patch[2] >> 6) & 0x1) << 2);
        // p % 7 + 1 runs 1 through 7, so the pattern is never 0: program 0 gets 1, program 6 gets
        // 7, and program 7 gets 1 again.
        EXPECT_EQ(pattern, p % 7 + 1);
        Dw6000Patch withoutThem = patch;
        // 0x9F clears bits 6-5 and 0xBF clears bit 6, which removes the pattern and nothing else.
        withoutThem[1] &= 0x9F;
        withoutThem[2] &= 0xBF;
        EXPECT_EQ(withoutThem, plain.Program(p));
        // Every byte must stay a MIDI data byte, below 0x80.
        for (uint8_t byte : patch)
            EXPECT_LT(byte, 0x80);
    }
    EXPECT_EQ(distinct.size(), 64u);
    EXPECT_EQ(expanded.EditBuffer(), expanded.Program(0));
    EXPECT_EQ(Dw6000Sim(settings).Program(37), expanded.Program(37)) << "the same every run";
}

// The expansion's bits survive an edit of the parameter sharing their byte, a write and a
// program change back, as the instrument keeps them.
TEST(Dw6000Sim, ExpansionBitsSurviveAnEditAndAWrite) {
    Dw6000Settings settings;
    settings.expansionBits = true;
    Dw6000Sim sim(settings);
    const Dw6000Patch start = sim.EditBuffer();
    // Program 0's pattern is 1, so byte 1's bit 5 is set and this holds.
    ASSERT_NE(start[1] & 0x60, 0);
    // An editor that keeps them sends Portamento 9 with the byte's other bits as they were.
    const uint8_t byte1 = static_cast<uint8_t>((start[1] & ~0x1F) | 9);
    Send(sim, {0xF0, 0x42, 0x30, 0x04, 0x41, 0x01, byte1, 0xF7});
    EXPECT_EQ(sim.TakeLog(), std::vector<std::string>{"Portamento = 9"});
    // Writes to program 5 and loads it back, so both the stored copy and the reloaded buffer are
    // checked.
    Send(sim, {0xF0, 0x42, 0x30, 0x04, 0x11, 0x05, 0xF7});
    Send(sim, {0xC0, 0x05});
    Dw6000Patch expected = start;
    expected[1] = byte1;
    EXPECT_EQ(sim.Program(5), expected);
    EXPECT_EQ(sim.EditBuffer(), expected);
}

// --drop-param-change N: the N-th parameter change addressed to it is dropped and logged;
// the ones before and after it, and other messages, are taken as ever.
TEST(Dw6000Sim, DropsExactlyTheNthParameterChange) {
    // Drop 1 and 5 check the first and a later change; 2 checks one in between.
    for (const int drop : {1, 2, 5}) {
        SCOPED_TRACE(testing::Message() << "drop " << drop);
        Dw6000Settings settings;
        settings.dropParamChange = drop;
        Dw6000Sim sim(settings);
        Dw6000Patch expected = sim.EditBuffer();
        // Between them, messages that are no parameter change for it are not counted.
        Send(sim, {0xF0, 0x42, 0x31, 0x04, 0x41, 0x05, 0x01, 0xF7}); // format byte not 30
        Send(sim, {0xF0, 0x42, 0x30, 0x04, 0x10, 0xF7});
        sim.TakeLog();
        for (int n = 1; n <= 6; ++n) {
            // Change n sets byte n + 2 to n, so each of the six touches its own byte (3 to 8) and
            // a dropped one stays visible.
            const MidiMessage change = {0xF0, 0x42,           0x30,       0x04,
                                        0x41, uint8_t(n + 2), uint8_t(n), 0xF7};
            EXPECT_TRUE(Send(sim, change).empty());
            const std::vector<std::string> log = sim.TakeLog();
            if (n == drop) {
                EXPECT_EQ(log, std::vector<std::string>{"ignored " + HexBytes(change) +
                                                        " (dropped, as --drop-param-change asks)"});
            } else {
                expected[n + 2] = uint8_t(n);
                ASSERT_EQ(log.size(), 1u);
                // rfind with position 0 checks only whether the line starts with "ignored".
                EXPECT_EQ(log[0].rfind("ignored", 0), std::string::npos) << log[0];
            }
            EXPECT_EQ(sim.EditBuffer(), expected) << "after change " << n;
        }
    }
    Dw6000Sim sim; // by default none is dropped
    for (int n = 0; n < 100; ++n)
        Send(sim, {0xF0, 0x42, 0x30, 0x04, 0x41, 0x05, uint8_t(n % 64), 0xF7});
    for (const std::string& line : sim.TakeLog())
        EXPECT_EQ(line.rfind("ignored", 0), std::string::npos) << line;
}

// --drop-data-request N: the N-th data save request addressed to it goes unanswered and
// is logged; the others, before and after, are answered, and other messages are not
// counted.
TEST(Dw6000Sim, LeavesExactlyTheNthDataSaveRequestUnanswered) {
    const MidiMessage request = {0xF0, 0x42, 0x30, 0x04, 0x10, 0xF7};
    // Drop 0 matches none of the counts 1 to 4, so all four requests are answered.
    for (const int drop : {0, 1, 3}) {
        SCOPED_TRACE(testing::Message() << "drop " << drop);
        Dw6000Settings settings;
        settings.dropDataRequest = drop;
        Dw6000Sim sim(settings);
        // Format 0x31 is not this simulator's, so it is not counted as a request.
        Send(sim, {0xF0, 0x42, 0x31, 0x04, 0x10, 0xF7}); // another channel
        Send(sim, {0xF0, 0x42, 0x30, 0x04, 0x41, 0x05, 0x01, 0xF7});
        sim.TakeLog();
        for (int n = 1; n <= 4; ++n) {
            const MidiMessages answers = Send(sim, request);
            const std::vector<std::string> log = sim.TakeLog();
            if (n == drop) {
                EXPECT_TRUE(answers.empty()) << n;
                EXPECT_EQ(log, std::vector<std::string>{"ignored " + HexBytes(request) +
                                                        " (dropped, as --drop-data-request asks)"});
            } else {
                EXPECT_EQ(answers.size(), 1u) << n;
                // A counted, undropped request gets exactly one line, and that line is not an
                // "ignored" one.
                EXPECT_EQ(log, std::vector<std::string>{"data save request: sent the edit buffer"});
            }
        }
    }
}

TEST(Dw6000Sim, DescribesItsEditBufferInThePanelsWords) {
    Dw6000Sim sim;
    // All zero except three bytes, so the checked lines have known values.
    Dw6000Patch patch{};
    patch[19] = 0x20; // Osc1 Octave 8'
    patch[24] = 0x3F; // Osc1 Wave Bell-Gong, Osc2 Wave Bell-Gong
    patch[25] = 0x12; // Osc2 Interval Major 3rd, Osc2 Detune 2
    // Sends each byte through a parameter change; this sets the whole buffer, since no dump is
    // loaded.
    for (uint8_t byte = 0; byte < kDw6000PatchSize; ++byte)
        Send(sim, {0xF0, 0x42, 0x30, 0x04, 0x41, byte, patch[byte], 0xF7});
    const std::vector<std::string> lines = sim.DescribeEditBuffer();
    // One line per field, 35 in all, in field order.
    ASSERT_EQ(lines.size(), 35u);
    EXPECT_EQ(lines[0], "Assign Mode = Poly 1");
    EXPECT_EQ(lines[22], "Osc1 Octave =  8'");
    EXPECT_EQ(lines[31], "Osc1 Wave = Bell-Gong");
    EXPECT_EQ(lines[33], "Osc2 Interval = Major 3rd");
    EXPECT_EQ(lines[34], "Osc2 Detune = 2");
}

TEST(Dw6000ProgramName, MapsNumbersToBankAndNumber) {
    // Number n maps to bank n / 8 + 1 and digit n % 8 + 1: 8 gives "21" and 63 gives "88".
    const std::pair<int, const char*> names[] = {{0, "11"}, {7, "18"}, {8, "21"}, {63, "88"}};
    for (const auto& [number, name] : names) {
        EXPECT_EQ(Dw6000ProgramName(number), name);
        EXPECT_EQ(Dw6000ProgramFromName(name), number);
    }
    // Digits outside 1-8, the wrong length and non-digits all give -1.
    for (const char* bad : {"10", "19", "91", "1", "111", "a1"})
        EXPECT_EQ(Dw6000ProgramFromName(bad), -1) << bad;
}
} // namespace
