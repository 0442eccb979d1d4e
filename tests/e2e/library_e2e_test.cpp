// The "Lib" page of the real editor over JACK against quorvin-sim, clicked on an X
// display as a user would, and checked from the synthesizer's side: a backup holds its
// memory byte for byte and gives the edit back, an audition changes the edit buffer and
// not the memory, a write of a library patch or of a bank lands in memory unless the
// memory is protected or a parameter change of the load is lost, and a write keeps the bits
// no parameter holds.
#include "e2e/shown_editor.h"
#include "e2e/sim_editor_fixture.h"
#include "e2e/sim_readings.h"
#include "sim/dw6000_patch.h"
#include "sim/dw6000_sim.h"
#include "support/e2e_harness.h"
#include "support/sim_process.h"
#include "support/tree_paths.h"
#include "synth/param_rows.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Where the "Lib" page's controls are in the window: the page starts at (734, 78).
constexpr int kLibTabX = 875, kTabY = 62;
constexpr int kFirstRowX = 790, kFirstRowY = 120;
constexpr int kWritePatchX = 784, kWritePatchY = 487;
constexpr int kBackupX = 827, kBackupY = 543;
constexpr int kWriteBankX = 883, kWriteBankY = 459;
// Encoder 33 sits under "VCF Cutoff", in byte 5.
constexpr int kCutoffByte = 5;

// A dump with format byte format, as the synthesizer sends it.
QByteArray DumpOf(const Dw6000Patch& patch, uint8_t format = 0x30) {
    QByteArray dump("\xF0\x42\x30\x04\x40", 5);
    dump[2] = char(format);
    for (const uint8_t byte : patch)
        dump.append(char(byte));
    dump.append('\xF7');
    return dump;
}

// The bytes in which two patches differ: the parameter changes a load of b over a sends
// when neither has bits no parameter holds.
int BytesDiffering(const Dw6000Patch& a, const Dw6000Patch& b) {
    int count = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        count += a[i] != b[i];
    return count;
}

class LibraryOverJack : public SimEditorTest {
protected:
    // channel: the settings file's lines for the synthesizer's channel; format: the
    // format byte of the simulator's dumps.
    explicit LibraryOverJack(std::vector<std::string> options = {},
                             std::string channel = "SynthChannelSource=chosen\n",
                             uint8_t format = 0x30)
        : SimEditorTest("qvlib"), simOptions(std::move(options)), channelLines(std::move(channel)),
          format(format) {}

    void SetUp() override {
        // The controller programmed, so that an encoder turned edits the patch.
        std::vector<std::string> options = {"--bcr-setup", SourcePath("assets/Quorvin.SYX")};
        options.insert(options.end(), simOptions.begin(), simOptions.end());
        ASSERT_NO_FATAL_FAILURE(StartSim(options));
        ChooseSimPorts(true, channelLines);
        qputenv("XDG_DATA_HOME", (editor.Folder() + "/data").toUtf8());
        QDir().mkpath(Library());
    }

    QString Library() const { return editor.Folder() + "/data/quorvin/library"; }
    QStringList Files() const {
        return QDir(Library()).entryList({"*.syx"}, QDir::Files, QDir::Name);
    }
    QByteArray Read(const QString& file) const {
        QFile in(Library() + "/" + file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }
    // A patch in no program of the simulator, in the library as "Probe".
    void PutProbe() {
        for (std::size_t i = 0; i < probe.size(); ++i)
            probe[i] = uint8_t(i & 0x0F);
        QFile file(Library() + "/Probe.syx");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(DumpOf(probe));
    }
    // The editor shown and heard by the synthesizer, on its "Lib" page. On a busy
    // machine JACK may lose the start-up request (a client missing its cycle): a program
    // chosen on the synthesizer's panel makes the editor ask again.
    void Show() {
        ASSERT_NO_FATAL_FAILURE(SimEditorTest::Show());
        bool asked = bool(sim->ReadUntil("DW-6000: data save request"));
        for (int attempt = 0; attempt < 3 && !asked; ++attempt) {
            sim->WriteLine("program 11");
            asked = bool(sim->ReadUntil("DW-6000: data save request", std::chrono::seconds(3)));
        }
        ASSERT_TRUE(asked) << shown->Output();
        ASSERT_TRUE(shown->Click(kLibTabX, kTabY));
    }
    // Writes the patch shown into program number, answering both dialogs; what the
    // synthesizer made of the write request.
    std::string WriteTo(const char* number) {
        if (!shown->Click(kWritePatchX, kWritePatchY) ||
            !shown->KeysTo("Write Patch To Program",
                           {QString(number[0]), QString(number[1]), "Return"}))
            return "no click";
        const auto lines = sim->ReadUntil("DW-6000: write request");
        return lines ? lines->back() : "no write request";
    }

    // A bank "Bank" in the library, one file of 64 dumps: program p holds the simulator's
    // program 63 - p, so each differs from the program it replaces.
    std::vector<Dw6000Patch> PutBank() {
        std::vector<Dw6000Patch> bank;
        QFile file(Library() + "/Bank.syx");
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        for (int program = 0; program < 64; ++program) {
            bank.push_back(reference.Program(63 - program));
            file.write(DumpOf(bank.back()));
        }
        return bank;
    }
    // The first patch of the list auditioned, once the edit buffer holds it.
    void Audition(const Dw6000Patch& patch) {
        ASSERT_TRUE(shown->Click(kFirstRowX, kFirstRowY));
        ASSERT_TRUE(WaitUntil("the patch chosen in the synthesizer's edit buffer", [&] {
            return SynthEditBuffer(*sim) == patch;
        })) << shown->Output();
    }
    // The first program of the first bank of the list auditioned: the bank chosen, opened
    // and its first program chosen from the keyboard.
    void AuditionFirstProgram(const Dw6000Patch& patch) {
        ASSERT_TRUE(shown->Click(kFirstRowX, kFirstRowY));
        ASSERT_TRUE(shown->Key("Right"));
        ASSERT_TRUE(shown->Key("Down"));
        ASSERT_TRUE(WaitUntil("the bank's first program in the synthesizer's edit buffer", [&] {
            return SynthEditBuffer(*sim) == patch;
        })) << shown->Output();
    }
    // Write Bank… of the bank chosen, answered Yes.
    void WriteBank() {
        ASSERT_TRUE(shown->Click(kWriteBankX, kWriteBankY));
        ASSERT_TRUE(shown->KeysTo("Warning", {"y"}));
    }

    // Program 37 chosen on the synthesizer's panel, once the editor has heard it: it asks
    // for the new program's sound.
    void Choose37() {
        sim->WriteLine("program 37");
        ASSERT_TRUE(sim->ReadUntil("DW-6000: program 37 chosen on the panel"));
        ASSERT_TRUE(sim->ReadUntil("DW-6000: data save request")) << shown->Output();
    }
    // After a backup or a bank write, the synthesizer plays program 37 again.
    void ExpectBackOn37() {
        EXPECT_TRUE(WaitUntil("the synthesizer back on program 37", [&] {
            return SynthPlaying(*sim) == "37";
        })) << shown->Output();
    }

    // A backup of a patch in no program, on program 37: the bank file holds the 64
    // programs as the memory does, and the synthesizer is back on 37 with the edit.
    void CheckBackup() {
        PutProbe();
        Show();
        Choose37();
        ASSERT_TRUE(shown->Click(kFirstRowX, kFirstRowY));
        ASSERT_TRUE(WaitUntil("the probe in the synthesizer's edit buffer",
                              [&] { return SynthEditBuffer(*sim) == probe; }));
        QFile::remove(Library() + "/Probe.syx");

        ASSERT_TRUE(shown->Click(kBackupX, kBackupY));
        // One bank file, under its partial name until the last program came.
        ASSERT_TRUE(WaitUntil(
            "the bank's file",
            [&] { return Files().size() == 1 && !Files()[0].contains("partial"); },
            std::chrono::seconds(60)))
            << Files().join(", ").toStdString() << "\n"
            << shown->Output();
        QByteArray memory;
        for (int program = 0; program < 64; ++program) {
            const auto stored = SynthProgram(*sim, program);
            ASSERT_TRUE(stored);
            memory += DumpOf(*stored, format);
        }
        EXPECT_EQ(Read(Files()[0]), memory) << "the 64 dumps in program order";
        EXPECT_TRUE(Files().front().startsWith("DW-6000 backup "));
        EXPECT_TRUE(WaitUntil("the probe back in the synthesizer's edit buffer", [&] {
            return SynthEditBuffer(*sim) == probe;
        })) << "the edit is not back in the edit buffer";
        ExpectBackOn37();
    }
    // The patch being played written into program 23, read back equal; refused once the
    // synthesizer is protected.
    void CheckWrite() {
        Show();
        const auto edited = SynthEditBuffer(*sim);
        ASSERT_TRUE(edited);
        ASSERT_NE(reference.Program(10), *edited);

        EXPECT_EQ(WriteTo("23"), "DW-6000: write request: edit buffer written to program 23");
        EXPECT_TRUE(WaitUntil("the edited patch in the program at index 10", [&] {
            return SynthProgram(*sim, 10) == edited;
        })) << shown->Output();

        sim->WriteLine("protect on");
        ASSERT_TRUE(sim->ReadUntil("DW-6000: write protection on"));
        EXPECT_EQ(WriteTo("24"), "DW-6000: write request for program 24: refused, write protected");
        EXPECT_EQ(SynthProgram(*sim, 11), reference.Program(11));
    }
    // A bank written over an edit on program 37: every program holds the bank, and the
    // synthesizer is back on 37 with the edit.
    void CheckBankWrite() {
        const std::vector<Dw6000Patch> bank = PutBank();
        Show();
        Choose37();
        AuditionFirstProgram(bank[0]);
        sim->WriteLine("turn 33 5");
        std::optional<Dw6000Patch> edited;
        ASSERT_TRUE(WaitUntil("the cutoff turned in the edit buffer", [&] {
            edited = SynthEditBuffer(*sim);
            return edited && (*edited)[kCutoffByte] != bank[0][kCutoffByte];
        }));

        WriteBank();
        // The write ends by reading the bank back and putting the edit back, which no
        // program of the bank holds; its result goes to the page's status line.
        ASSERT_TRUE(sim->ReadUntil("DW-6000: write request: edit buffer written to program 88",
                                   std::chrono::seconds(60)))
            << shown->Output();
        EXPECT_TRUE(WaitUntil(
            "the edit put back", [&] { return SynthEditBufferFields(*sim) == edited; },
            std::chrono::seconds(30), std::chrono::milliseconds(100)))
            << shown->Output();
        for (int program = 0; program < 64; ++program)
            EXPECT_EQ(SynthProgram(*sim, program), bank[std::size_t(program)]) << program;
        ExpectBackOn37();
    }

    const std::vector<std::string> simOptions;
    const std::string channelLines;
    const uint8_t format;
    const Dw6000Sim reference; // the simulator's memory as it starts
    Dw6000Patch probe{};
};

TEST_F(LibraryOverJack, ABackupEqualsTheMemoryAndGivesTheEditBack) {
    CheckBackup();
}

TEST_F(LibraryOverJack, AnAuditionChangesTheEditBufferNotTheMemory) {
    PutProbe();
    Show();
    ASSERT_TRUE(shown->Click(kFirstRowX, kFirstRowY));
    EXPECT_TRUE(WaitUntil("the probe back in the synthesizer's edit buffer",
                          [&] { return SynthEditBuffer(*sim) == probe; }));
    for (int program = 0; program < 64; ++program)
        EXPECT_EQ(SynthProgram(*sim, program), reference.Program(program)) << program;
}

TEST_F(LibraryOverJack, AWriteReadsBackEqualAndProtectionRefusesIt) {
    CheckWrite();
}

// A library patch other than the sound being played: auditioned, then written, it is
// what the program holds, not the sound the synthesizer had before.
TEST_F(LibraryOverJack, AWriteOfALibraryPatchStoresThatPatch) {
    PutProbe();
    ASSERT_NE(reference.Program(10), probe);
    Show();
    Audition(probe);
    EXPECT_EQ(WriteTo("23"), "DW-6000: write request: edit buffer written to program 23");
    EXPECT_TRUE(WaitUntil("the probe in the program at index 10", [&] {
        return SynthProgram(*sim, 10) == probe;
    })) << shown->Output();
}

// The library browsed from the controller's lower buttons 41 to 44 (back, on, keep, leave)
// through two patches and a bank, in the order the list shows them: each step reaches the
// synthesizer's edit buffer and the controller's rings, a press past the first stays, leave
// puts the patch from before back, and a kept patch is one step that the controller's undo
// takes back.
TEST_F(LibraryOverJack, BrowsingFromTheControllerStepsKeepsAndLeaves) {
    const Dw6000Patch first = reference.Program(20), second = reference.Program(30);
    for (const auto& [name, patch] : {std::pair{"A 1", first}, std::pair{"A 2", second}}) {
        QFile file(Library() + "/" + name + ".syx");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(DumpOf(patch));
    }
    const std::vector<Dw6000Patch> bank = PutBank(); // listed after "A 1" and "A 2"
    Show();
    const auto before = SynthEditBufferBytes(*sim);
    ASSERT_TRUE(before);
    // The controller's rings show patch, row by row, once the editor fed it back.
    const auto ringsShow = [&](const Dw6000Patch& patch) {
        return WaitUntil("the controller's rings showing the patch", [&] {
            const auto controls = ControllerValues(*sim);
            if (!controls)
                return false;
            for (const ParamRow& row : kParamRows) {
                const auto at = controls->find(row.bcrController);
                if (at == controls->end() ||
                    at->second != (patch[row.dumpIndex] & row.mask) >> row.shift)
                    return false;
            }
            return true;
        });
    };
    struct Press {
        const char* what;
        int button;
        Dw6000Patch holds;
    };
    const Press presses[] = {
        {"on, from nothing chosen: the first", 42, first},
        {"on", 42, second},
        {"on: the bank's first program", 42, bank[0]},
        {"on: its second", 42, bank[1]},
        {"back", 41, bank[0]},
        {"back, out of the bank", 41, second},
        {"back", 41, first},
        {"back at the first: it stays", 41, first},
        {"leave: the patch from before", 44, *before},
        {"on from the patch left", 42, second},
        {"keep", 43, second},
        {"undo: the patch from before, the kept one a single step", 45, *before},
    };
    for (const Press& press : presses) {
        SCOPED_TRACE(press.what);
        sim->WriteLine("click " + std::to_string(press.button));
        EXPECT_TRUE(WaitUntil("the edit buffer holding the patch", [&] {
            return SynthEditBufferBytes(*sim) == press.holds;
        })) << shown->Output();
        EXPECT_TRUE(ringsShow(press.holds));
    }
}

// A bank written whole: every program holds its patch, read back as written, and the
// edit (the bank's first patch, then changed on the controller) is back in the edit
// buffer at the end.
TEST_F(LibraryOverJack, ABankWriteFillsEveryProgramAndGivesTheEditBack) {
    CheckBankWrite();
}

// A synthesizer on MIDI channel 5, the channel chosen by the user, in both readings of the
// format byte: one that takes 30 whatever its channel, and one that takes 34 only (and
// answers with it). The backup's and the bank's program changes go on channel 5, and the
// backup, the write and the bank write come out as on channel 1.
class LibraryOnChannel5 : public LibraryOverJack {
protected:
    LibraryOnChannel5() : LibraryOverJack({"--channel", "5"}, kChannel5) {}
    static constexpr const char* kChannel5 = "SynthChannel=5\nSynthChannelSource=chosen\n";
};
class LibraryOnChannel5Taking34 : public LibraryOverJack {
protected:
    LibraryOnChannel5Taking34()
        : LibraryOverJack({"--channel", "5", "--sysex-on-channel"},
                          "SynthChannel=5\nSynthChannelSource=chosen\n", 0x34) {}
};

TEST_F(LibraryOnChannel5, ABackupEqualsTheMemory) {
    CheckBackup();
}

TEST_F(LibraryOnChannel5, AWriteReadsBackEqual) {
    CheckWrite();
}

TEST_F(LibraryOnChannel5, ABankWriteFillsEveryProgram) {
    CheckBankWrite();
}

TEST_F(LibraryOnChannel5Taking34, ABackupEqualsTheMemory) {
    CheckBackup();
}

TEST_F(LibraryOnChannel5Taking34, AWriteReadsBackEqual) {
    CheckWrite();
}

TEST_F(LibraryOnChannel5Taking34, ABankWriteFillsEveryProgram) {
    CheckBankWrite();
}

// A synthesizer on channel 5, OMNI off, and an editor whose channel (1) is not known: its
// program changes would be ignored and a backup would read one edit buffer 64 times. The
// backup sends nothing and asks for a program chosen on the DW-6000; once one is, the
// editor is on channel 5 and a backup is the memory.
class LibraryOnAChannelNotKnown : public LibraryOverJack {
protected:
    // The wire quiet but for what the backup sends, which the test listens for.
    LibraryOnAChannelNotKnown() : LibraryOverJack({"--channel", "5"}, "") { followPanel = false; }
};

TEST_F(LibraryOnAChannelNotKnown, ABackupAsksForAProgramChosenFirst) {
    Show();
    ASSERT_TRUE(shown->Click(kBackupX, kBackupY));
    const auto heard = LinesUntil(
        *sim, [](const std::string&) { return false; }, std::chrono::milliseconds(1500));
    EXPECT_EQ(std::ranges::count_if(heard,
                                    [](const std::string& line) {
                                        return line.find("program change") != std::string::npos;
                                    }),
              0)
        << "the backup changed program";
    EXPECT_TRUE(Files().isEmpty());

    sim->WriteLine("program 12");
    ASSERT_TRUE(sim->ReadUntil("DW-6000: data save request")) << "the new program not asked for";
    const auto playing = SynthEditBuffer(*sim);
    ASSERT_TRUE(playing);
    ASSERT_TRUE(shown->Click(kBackupX, kBackupY));
    ASSERT_TRUE(WaitUntil(
        "the bank's file", [&] { return Files().size() == 1 && !Files()[0].contains("partial"); },
        std::chrono::seconds(60)))
        << shown->Output();
    QByteArray memory;
    for (int program = 0; program < 64; ++program) {
        const auto stored = SynthProgram(*sim, program);
        ASSERT_TRUE(stored);
        memory += DumpOf(*stored);
    }
    EXPECT_EQ(Read(Files()[0]), memory) << "the 64 programs, each read once";
    EXPECT_TRUE(WaitUntil("the sound played back in the edit buffer",
                          [&] { return SynthEditBuffer(*sim) == playing; }));
}

// The synthesizer drops one parameter change of the load of program 23 in a bank write:
// the read-back shows it, so program 23 is not written and keeps its sound, the write
// stops there with an error, and the programs before hold the bank.
class LibraryDroppingOneChange : public LibraryOverJack {
protected:
    // The parameter changes before the one dropped: the audition of the bank's first
    // patch, a whole patch of 26, then the loads of programs 12 to 22 (the first
    // program's load is empty: the audition put it there).
    static std::string Dropped() {
        const Dw6000Sim synth;
        int before = int(kDw6000PatchSize);
        for (int program = 1; program < 10; ++program)
            before += BytesDiffering(synth.Program(63 - program + 1), synth.Program(63 - program));
        return std::to_string(before + 1);
    }
    LibraryDroppingOneChange() : LibraryOverJack({"--drop-param-change", Dropped()}) {}
};

TEST_F(LibraryDroppingOneChange, AWriteWhoseLoadLostAChangeStopsUnwritten) {
    const std::vector<Dw6000Patch> bank = PutBank();
    Show();
    AuditionFirstProgram(bank[0]);
    WriteBank();
    const auto dropped = sim->ReadUntil("DW-6000: ignored F0 42 30 04 41 ");
    ASSERT_TRUE(dropped) << shown->Output();
    EXPECT_NE(dropped->back().find("(dropped, as --drop-param-change asks)"), std::string::npos);
    // "Program 23 was not written: the DW-6000 did not take the patch (byte …)." on the
    // page's status line; the edit goes back to the edit buffer, which held program 23's
    // load until then.
    EXPECT_TRUE(WaitUntil(
        "the edit put back", [&] { return SynthEditBufferFields(*sim) == bank[0]; },
        std::chrono::seconds(10), std::chrono::milliseconds(100)))
        << shown->Output();
    for (int program = 0; program < 10; ++program)
        EXPECT_EQ(SynthProgram(*sim, program), bank[std::size_t(program)]) << program;
    for (int program = 10; program < 64; ++program)
        EXPECT_EQ(SynthProgram(*sim, program), reference.Program(program)) << program;
}

// The synthesizer holds a byte other than the editor believes, as after an edit made on
// its own panel, which tells nothing: here its first parameter change is lost, a turn of
// the cutoff. A library patch that differs from the editor's belief in nothing else is
// auditioned: the synthesizer then holds exactly that patch.
class LibraryOnASynthHoldingOtherThanBelieved : public LibraryOverJack {
protected:
    LibraryOnASynthHoldingOtherThanBelieved() : LibraryOverJack({"--drop-param-change", "1"}) {}
};

TEST_F(LibraryOnASynthHoldingOtherThanBelieved, AnAuditionLeavesExactlyThePatchAuditioned) {
    const Dw6000Patch playing = reference.EditBuffer();
    const ParamRow& cutoff = kParamRows[6];
    const int turnedTo = (playing[kCutoffByte] & cutoff.mask) < 32
                             ? (playing[kCutoffByte] & cutoff.mask) + 1
                             : (playing[kCutoffByte] & cutoff.mask) - 1;
    probe = playing;
    probe[kCutoffByte] = uint8_t((playing[kCutoffByte] & ~cutoff.mask) | turnedTo);
    QFile file(Library() + "/Probe.syx");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(DumpOf(probe));
    file.close();

    Show();
    AwaitStartUp(*sim);
    // After a round trip of the start-up patch's values, the turn is the controller's own.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    sim->WriteLine(std::string("turn 33 ") +
                   (turnedTo > (playing[kCutoffByte] & cutoff.mask) ? "1" : "-1"));
    const auto dropped = sim->ReadUntil("DW-6000: ignored F0 42 30 04 41 05 ");
    ASSERT_TRUE(dropped) << shown->Output();
    ASSERT_EQ(SynthEditBuffer(*sim), playing);

    Audition(probe);
}

// With a waveform expansion's bits in every program, an edit made on the controller and
// written leaves them as they were: the program holds program 11's bytes, the cutoff
// turned, and nothing else changed.
class LibraryOnAnExpandedSynth : public LibraryOverJack {
protected:
    LibraryOnAnExpandedSynth() : LibraryOverJack({"--expansion-bits"}) {}
};

TEST_F(LibraryOnAnExpandedSynth, AnEditWrittenKeepsTheBitsNoParameterHolds) {
    Show();
    const auto playing = SynthEditBufferBytes(*sim);
    ASSERT_TRUE(playing);
    ASSERT_NE((*playing)[1] & 0x60, 0) << "program 11 carries no expansion bits";
    sim->WriteLine("turn 33 5");
    std::optional<Dw6000Patch> edited;
    ASSERT_TRUE(WaitUntil("the cutoff turned in the edit buffer", [&] {
        edited = SynthEditBufferBytes(*sim);
        return edited && (*edited)[kCutoffByte] != (*playing)[kCutoffByte];
    }));
    Dw6000Patch expected = *playing;
    expected[kCutoffByte] = (*edited)[kCutoffByte];
    EXPECT_EQ(*edited, expected) << "the edit changed more than the cutoff";

    EXPECT_EQ(WriteTo("23"), "DW-6000: write request: edit buffer written to program 23");
    EXPECT_TRUE(WaitUntil("the edit in the program at index 10", [&] {
        return SynthProgram(*sim, 10) == expected;
    })) << shown->Output();
}

// A synthesizer that takes 100 ms to load a program after a program change, answering
// a data save request meanwhile with the sound before: a backup still holds each
// program's own sound, and a bank write's read-back asks each program until it is its own.
class LibraryLoadingSlowly : public LibraryOverJack {
protected:
    LibraryLoadingSlowly() : LibraryOverJack({"--load-time", "100"}) {}
};

TEST_F(LibraryLoadingSlowly, ABackupEqualsTheMemoryAndGivesTheEditBack) {
    CheckBackup();
}

// The synthesizer's ports vanish in the middle of a backup (the simulator ends): the backup
// stops at once, keeping what arrived as a partial bank. A synthesizer back two seconds
// later is asked for its patch, and hears no program change of the backup's.
class LibraryOnAVanishingSynth : public LibraryOverJack {
protected:
    // Slow, so the backup is in its middle when the ports go; the wire quiet but for what
    // the editor sends on its own.
    LibraryOnAVanishingSynth() : LibraryOverJack({"--load-time", "100"}) { followPanel = false; }
};

TEST_F(LibraryOnAVanishingSynth, ABackupStopsWhenItsPortsVanish) {
    Show();
    ASSERT_TRUE(shown->Click(kBackupX, kBackupY));
    ASSERT_TRUE(sim->ReadUntil("DW-6000: program change 5:")) << shown->Output();
    sim->WriteLine("quit");
    ASSERT_EQ(sim->WaitExit(), 0);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    std::vector<std::string> options = {"--bcr-setup", SourcePath("assets/Quorvin.SYX"),
                                        "--load-time", "100"};
    ASSERT_NO_FATAL_FAILURE(StartSim(options));
    ASSERT_TRUE(sim->ReadUntil("DW-6000: data save request")) << "the synthesizer back not asked";
    const auto heard = LinesUntil(
        *sim, [](const std::string&) { return false; }, std::chrono::seconds(3));
    for (const std::string& line : heard)
        EXPECT_EQ(line.find("program change"), std::string::npos) << "the backup went on: " << line;
    ASSERT_EQ(Files().size(), 1) << Files().join(", ").toStdString();
    EXPECT_TRUE(Files()[0].endsWith(" partial.syx")) << Files()[0].toStdString();
    const QByteArray bank = Read(Files()[0]);
    EXPECT_GE(bank.count(char(0xF7)), 4) << "the programs that arrived";
    EXPECT_EQ(shown->Output(), "");
}

TEST_F(LibraryLoadingSlowly, ABankIsReadBackProgramByProgramOnceEachHasLoaded) {
    const std::vector<Dw6000Patch> bank = PutBank();
    Show();
    AuditionFirstProgram(bank[0]);
    WriteBank();
    ASSERT_TRUE(sim->ReadUntil("DW-6000: write request: edit buffer written to program 88",
                               std::chrono::seconds(60)))
        << shown->Output();
    // The read-back, up to the edit put back: each program's last answer is its own.
    const std::vector<std::string> lines = LinesUntil(
        *sim, [](const std::string& line) { return line.starts_with("DW-6000: Assign Mode"); },
        std::chrono::seconds(5));
    int programs = 0, early = 0;
    std::string last;
    for (const std::string& line : lines) {
        if (line.starts_with("DW-6000: program change")) {
            EXPECT_TRUE(programs == 0 || last.ends_with("sent the edit buffer")) << last;
            ++programs;
        } else if (line.starts_with("DW-6000: data save request")) {
            last = line;
            early += line.ends_with("(its program is still loading)");
        }
    }
    EXPECT_TRUE(last.ends_with("sent the edit buffer")) << last;
    EXPECT_EQ(programs, 64);
    EXPECT_GT(early, 0) << "no request came while a program loaded";
    for (int program = 0; program < 64; ++program)
        EXPECT_EQ(SynthProgram(*sim, program), bank[std::size_t(program)]) << program;
}

// A waveform expansion that keeps its wave bank through parameter changes: a library
// patch written reads back with the bank's bits as they were, and is written so.
class LibraryOnAnExpansionKeepingItsBank : public LibraryOverJack {
protected:
    LibraryOnAnExpansionKeepingItsBank()
        : LibraryOverJack({"--expansion-bits", "--expansion-keeps-bank"}) {}
};

TEST_F(LibraryOnAnExpansionKeepingItsBank, AWriteKeepsTheBankItCannotSet) {
    PutProbe();
    Show();
    Audition(probe);
    const Dw6000Patch playing = Dw6000Sim(Dw6000Settings{.expansionBits = true}).Program(0);
    Dw6000Patch expected = probe;
    expected[1] |= playing[1] & 0x60;
    expected[2] |= playing[2] & 0x40;
    ASSERT_NE(expected, probe);
    EXPECT_EQ(SynthEditBufferBytes(*sim), expected);
    EXPECT_EQ(WriteTo("23"), "DW-6000: write request: edit buffer written to program 23");
    EXPECT_TRUE(WaitUntil("the probe, with the bank kept, in the program at index 10", [&] {
        return SynthProgram(*sim, 10) == expected;
    })) << shown->Output();
}

// The editor shown against ports of the test's own, which stand for the synthesizer and
// answer its start-up request with a patch of 0x55 bytes.
class LibraryBackupOverJack : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(jack.Running());
        editor.WriteIni(editorPorts.Ini() + "SynthChannelSource=chosen\n");
        ASSERT_FALSE(display.Name().isEmpty()) << "no X server";
        qputenv("XDG_DATA_HOME", (editor.Folder() + "/data").toUtf8());
        shown.emplace(display, editor.Folder());
        ASSERT_TRUE(shown->Started());
        // The start-up request answered, and the answer shown to the controller: the
        // editor asks no more on its own (it asks once more only while no dump has come),
        // and the backup's requests are counted from here.
        ASSERT_TRUE(Requests(1)) << "no start-up request";
        Dw6000Patch patch{};
        patch.fill(0x55);
        Answer(patch);
        ASSERT_TRUE(ports.WaitFor(editorPorts.toController,
                                  [](const std::vector<MidiMessage>& got) {
                                      return got.size() >= std::size_t(kParamCount);
                                  }))
            << "the start-up answer was not shown";
    }

    std::size_t Asked() {
        return std::size_t(std::ranges::count(ports.Received(editorPorts.toSynth), kRequest));
    }
    testing::AssertionResult Requests(std::size_t count) {
        return ports.WaitFor(editorPorts.toSynth, [&](const std::vector<MidiMessage>& got) {
            return std::size_t(std::ranges::count(got, kRequest)) >= count;
        });
    }
    void Answer(const Dw6000Patch& patch) {
        const QByteArray dump = DumpOf(patch);
        ports.Send(editorPorts.fromSynth, MidiMessage(dump.begin(), dump.end()));
    }

    const MidiMessage kRequest{0xF0, 0x42, 0x30, 0x04, 0x10, 0xF7};
    JackServer jack;
    TestMidiPorts ports;
    const EditorPorts editorPorts{ports};
    EditorProcess editor;
    XDisplay display;
    const QString library = editor.Folder() + "/data/quorvin/library";
    std::optional<ShownEditor> shown;
};

// SIGTERM in the middle of a backup: a synthesizer of the test's own answers the first
// three requests and then falls silent, so the backup is still waiting when the signal
// comes. The editor ends in order, and the three programs are kept whole in the file
// of a partial bank.
TEST_F(LibraryBackupOverJack, SigtermKeepsWhatArrivedAsAPartialBank) {
    Dw6000Patch patch{};
    const std::size_t before = Asked();
    ASSERT_TRUE(shown->Click(kLibTabX, kTabY));
    ASSERT_TRUE(shown->Click(kBackupX, kBackupY));
    for (uint8_t program = 0; program < 3; ++program) {
        ASSERT_TRUE(Requests(before + 1 + program)) << "no request for program " << int(program);
        patch.fill(program);
        Answer(patch);
    }
    ASSERT_TRUE(Requests(before + 4)) << "the fourth program is not asked for";
    EXPECT_EQ(shown->Terminate(), 0) << shown->Output();
    const QStringList files = QDir(library).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    ASSERT_EQ(files.size(), 1) << files.join(", ").toStdString();
    EXPECT_TRUE(files[0].endsWith(" partial.syx")) << files[0].toStdString();
    QFile file(library + "/" + files[0]);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray arrived;
    for (int program = 0; program < 3; ++program) {
        patch.fill(uint8_t(program));
        arrived += DumpOf(patch);
    }
    EXPECT_EQ(file.readAll(), arrived);
}

// A synthesizer of the test's own that answers every data save request with one sound and
// takes no program change, as an instrument on another MIDI channel (or one whose MIDI
// switch takes notes only) does: the backup reads that sound 64 times and files no bank.
TEST_F(LibraryBackupOverJack, ABackupWhoseProgramChangesTookNoEffectFilesNoBank) {
    const auto count = [&](const std::function<bool(const MidiMessage&)>& kind) {
        return std::size_t(std::ranges::count_if(ports.Received(editorPorts.toSynth), kind));
    };
    const auto isProgramChange = [](const MidiMessage& m) {
        return m.size() == 2 && (m[0] & 0xF0) == 0xC0;
    };
    Dw6000Patch sound{};
    sound.fill(0x05);
    ASSERT_TRUE(shown->Click(kLibTabX, kTabY));
    ASSERT_TRUE(shown->Click(kBackupX, kBackupY));
    // Each request answered with the one sound, until the last program was asked and its
    // partial bank is gone.
    std::size_t answered = Asked();
    const auto ended = [&] {
        const std::vector<MidiMessage> sent = ports.Received(editorPorts.toSynth);
        const auto last = std::ranges::find_if(sent.rbegin(), sent.rend(), isProgramChange);
        return last != sent.rend() && (*last)[1] == 63 && Asked() == answered &&
               QDir(library).entryList(QDir::Files | QDir::Hidden).isEmpty();
    };
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         !ended() && std::chrono::steady_clock::now() < until;) {
        if (Asked() > answered) {
            Answer(sound);
            ++answered;
        } else {
            usleep(1000);
        }
    }
    ASSERT_TRUE(ended())
        << "the backup did not end: " << answered << " answers, " << count(isProgramChange)
        << " program changes; files "
        << QDir(library).entryList(QDir::Files | QDir::Hidden).join(", ").toStdString() << "\n"
        << shown->Output();
    EXPECT_TRUE(QDir(library).exists()) << "the backup made no library folder";
}

} // namespace
