// A flood on both of the editor's inputs: control changes and program changes as fast
// as JACK carries them, random bytes, SysEx left unterminated, SysEx of 32,720 bytes and
// SysEx in 69 parts. The editor stays alive, answers as before once the flood is over,
// keeps its memory flat from one flood to the next, and ends in order. A flood of turns
// of one encoder reaches the synthesizer in the order turned while a fetch is lost and
// another answered.
#include "support/e2e_harness.h"
#include "synth/dw6000_sysex.h"
#include "synth/param_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <random>
#include <string>
#include <thread>

namespace {

// AddressSanitizer keeps freed memory aside for a while on purpose, so under it the
// resident size says nothing about leaks, which it finds by itself. GCC tells of it with
// a macro of its own, Clang as a feature.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUORVIN_ADDRESS_SANITIZER
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(QUORVIN_ADDRESS_SANITIZER)
constexpr bool kResidentSizeTellsLeaks = false;
#else
constexpr bool kResidentSizeTellsLeaks = true;
#endif

// Resident memory of a process in kilobytes, from the system's own account.
long ResidentKilobytes(qint64 pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

MidiMessage Sysex(std::size_t size, uint8_t fill, bool terminated = true) {
    MidiMessage block(size, fill);
    block.front() = 0xF0;
    if (terminated)
        block.back() = 0xF7;
    return block;
}

void Flood(TestMidiPorts& ports, const std::string& fromSynth, const std::string& fromController,
           std::mt19937& random) {
    const auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(3)); };
    for (int burst = 0; burst < 400; ++burst) {
        for (int i = 0; i < 300; ++i) {
            const uint8_t value = uint8_t(random() & 0x7F);
            ports.Send(fromController, {0xB0, uint8_t(20 + i % 40), value});
            ports.Send(fromSynth, {0xB0, 7, value});
        }
        ports.Send(fromSynth, {0xC0, uint8_t(burst & 0x3F)});
        MidiMessage noise(1 + random() % 40);
        for (uint8_t& byte : noise)
            byte = uint8_t(random());
        ports.Send(burst % 2 ? fromSynth : fromController, noise);
        if (burst % 20 == 0) {
            for (const std::string& source : {fromSynth, fromController}) {
                ports.Send(source, Sysex(300, 0x42, false));
                // 32,720 bytes, sent in parts that fit JACK's buffer, arrive as one block.
                MidiMessage big = Sysex(32720, 0x11);
                for (std::size_t at = 0; at < big.size(); at += 8180)
                    ports.Send(source, MidiMessage(big.begin() + at, big.begin() + at + 8180));
                const MidiMessage chunked = Sysex(69 * 50, 0x22);
                for (std::size_t at = 0; at < chunked.size(); at += 50)
                    ports.Send(source,
                               MidiMessage(chunked.begin() + at, chunked.begin() + at + 50));
            }
        }
        pause();
    }
}

// The dump requests among the messages a port received.
std::ptrdiff_t Requests(const std::vector<MidiMessage>& got) {
    const MidiMessage request(kDumpRequestMsg.begin(), kDumpRequestMsg.end());
    return std::count(got.begin(), got.end(), request);
}

// The editor started, once its start-up request has come.
testing::AssertionResult StartedAndAsked(EditorProcess& editor, TestMidiPorts& ports,
                                         const std::string& toSynth) {
    editor.Start();
    return ports.WaitFor(toSynth, [](const auto& got) { return Requests(got) > 0; });
}

TEST_F(EditorOverJack, AFloodOnBothInputsLeavesTheEditorAliveWithFlatMemory) {
    ASSERT_TRUE(jack.Running());
    const auto& [fromSynth, fromController, toSynth, toController] = four;
    ASSERT_TRUE(StartedAndAsked(editor, ports, toSynth)) << editor.Output();

    std::mt19937 random(6000);
    Flood(ports, fromSynth, fromController, random);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const long afterFirst = ResidentKilobytes(editor.Pid());
    Flood(ports, fromSynth, fromController, random);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const long afterSecond = ResidentKilobytes(editor.Pid());
    ASSERT_TRUE(editor.IsRunning()) << editor.Output();
    EXPECT_GT(afterFirst, 0);
    if (kResidentSizeTellsLeaks) {
        EXPECT_LT(afterSecond - afterFirst, 4096) << "kB, after " << afterFirst << " kB";
    }

    // Still answering: a program change is followed by a dump request. PipeWire may drop a
    // period of MIDI of a client starved of the processor, so there it is asked up to three
    // times; over JACK 2 once.
    bool answered = false;
    for (int attempt = 0; attempt < (UnderPipeWire() ? 3 : 1) && !answered; ++attempt) {
        const auto before = Requests(ports.Received(toSynth));
        ports.Send(fromSynth, {0xC0, 5});
        answered = ports.WaitFor(
            toSynth, [&](const auto& got) { return Requests(got) > before; },
            std::chrono::seconds(3));
    }
    EXPECT_TRUE(answered);

    EXPECT_EQ(editor.Terminate(), 0) << editor.Output();
    EXPECT_EQ(editor.Output(), "");
}

// 500 turns of one encoder, 1.5 ms apart, while the synthesizer leaves the start-up request
// unanswered and answers the editor's second try in the middle of them: each turn reaches
// it as one parameter change, in the order turned, none sent again. PipeWire may drop a
// period of MIDI of a starved client, so there the changes that came must still be in
// order; over JACK 2 all come.
TEST_F(EditorOverJack, TurnsReachTheSynthesizerInOrderWhileAFetchIsLostAndAnswered) {
    ASSERT_TRUE(jack.Running());
    const auto& [fromSynth, fromController, toSynth, toController] = four;
    ASSERT_TRUE(StartedAndAsked(editor, ports, toSynth)) << editor.Output();

    constexpr int kCutoffRow = 6, kTurns = 500;
    const ParamRow& cutoff = kParamRows[kCutoffRow];
    std::vector<int> turned;
    bool answered = false;
    const auto start = std::chrono::steady_clock::now();
    for (int turn = 0; turn < kTurns; ++turn) {
        std::this_thread::sleep_until(start + std::chrono::microseconds(1500) * turn);
        // Up and down the cutoff's range: each value differs from the one before.
        const int phase = turn % (2 * cutoff.maxValue);
        turned.push_back(phase <= cutoff.maxValue ? phase : 2 * cutoff.maxValue - phase);
        ports.Send(fromController, {uint8_t(0xB0 | cutoff.bcrChannel),
                                    uint8_t(cutoff.bcrController), uint8_t(turned.back())});
        if (!answered && Requests(ports.Received(toSynth)) > 1) {
            const Dw6000Dump dump = MakeDump(PatchBytes{});
            ports.Send(fromSynth, MidiMessage(dump.begin(), dump.end()));
            answered = true;
        }
    }
    EXPECT_TRUE(answered) << "no second request during the turns";

    const auto changes = [&, &sink = toSynth] {
        std::vector<int> values;
        for (const MidiMessage& message : ports.Received(sink))
            if (message.size() == 8 && message[4] == 0x41) {
                EXPECT_EQ(message[5], cutoff.dumpIndex);
                values.push_back(message[6] & cutoff.mask);
            }
        return values;
    };
    ports.WaitFor(toSynth, [&](const auto&) { return changes().size() >= std::size_t(kTurns); });
    // Past the answer timeout of every request, for anything sent late.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const std::vector<int> arrived = changes();
    if (UnderPipeWire()) {
        bool inOrder = true;
        auto at = turned.begin();
        for (const int value : arrived) {
            at = std::find(at, turned.end(), value);
            if (at == turned.end()) {
                inOrder = false;
                break;
            }
            ++at;
        }
        EXPECT_TRUE(inOrder) << "changes out of the order turned, or sent again";
    } else {
        EXPECT_EQ(arrived, turned);
    }

    EXPECT_EQ(editor.Terminate(), 0) << editor.Output();
    EXPECT_EQ(editor.Output(), "");
}

} // namespace
