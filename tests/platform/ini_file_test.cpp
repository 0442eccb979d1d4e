#include "platform/shell/ini_file.h"
#include "support/error_of.h"
#include "support/temp_folder.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

class IniFileTest : public testing::Test {
protected:
    TempFolder folder;
    IniFile ini{folder.File("quorvin.INI")};
};

TEST_F(IniFileTest, NewFileKeepsSectionsAndKeysInTheOrderFirstWritten) {
    ini.WriteString("MidiDevices", "Input", "None");
    ini.WriteString("MidiDevices", "Output", "None");
    ini.WriteString("MidiDevices", "CtrlInput", "None");
    ini.WriteString("MidiDevices", "CtrlOutput", "None");
    ini.WriteString("MidiDevices", "Input", "BCR2000 Port 1");
    ini.WriteBool("Donate", "Button", true);

    EXPECT_EQ(folder.Text("quorvin.INI"), "[MidiDevices]\n"
                                          "Input=BCR2000 Port 1\n"
                                          "Output=None\n"
                                          "CtrlInput=None\n"
                                          "CtrlOutput=None\n"
                                          "\n"
                                          "\n"
                                          "[Donate]\n"
                                          "Button=1\n");
}

TEST_F(IniFileTest, NamesAreComparedIgnoringCase) {
    folder.Write("quorvin.INI", "[mididevices]\ninput=Synth In\n");

    EXPECT_EQ(ini.ReadString("MidiDevices", "INPUT", "None"), "Synth In");
    ini.WriteString("MIDIDEVICES", "Input", "Other");

    EXPECT_EQ(folder.Text("quorvin.INI"), "[mididevices]\ninput=Other\n");
}

TEST_F(IniFileTest, MissingFileOrKeyGivesTheDefault) {
    EXPECT_EQ(ini.ReadString("MidiDevices", "Input", "None"), "None");
    EXPECT_TRUE(ini.ReadBool("Donate", "Button", true));
    EXPECT_FALSE(QFile::exists(ini.FileName()));

    folder.Write("quorvin.INI", "[Donate]\nOther=0\n");
    EXPECT_EQ(ini.ReadInteger("Donate", "Button", 7), 7);
}

TEST_F(IniFileTest, ContentItDoesNotKnowIsKept) {
    folder.Write("quorvin.INI", "; written by hand\n"
                                "[Extra]\n"
                                "Colour=blue\n"
                                "\n"
                                "[Donate]\n"
                                "Button=0\n"
                                "Note=keep me\n");
    ini.WriteBool("Donate", "Button", false);
    ini.WriteBool("Donate", "Button", true);

    EXPECT_EQ(folder.Text("quorvin.INI"), "; written by hand\n"
                                          "\n"
                                          "\n"
                                          "[Extra]\n"
                                          "Colour=blue\n"
                                          "\n"
                                          "\n"
                                          "[Donate]\n"
                                          "Button=1\n"
                                          "Note=keep me\n");
}

// The blank lines a write puts between sections, and around a comment, do not add up:
// each later write of the same values leaves the file as the first one made it.
TEST_F(IniFileTest, RepeatedWritesLeaveTheFileAsTheFirstOneMadeIt) {
    folder.Write("quorvin.INI", "; written by hand\n"
                                "\n"
                                "[MidiDevices]\n"
                                "Input=Synth In\n"
                                "\n"
                                "; before Donate\n"
                                "[Donate]\n"
                                "Button=0\n");
    ini.WriteBool("Donate", "Button", false);
    const std::string first = folder.Text("quorvin.INI");
    for (int write = 0; write < 5; ++write) {
        ini.WriteString("MidiDevices", "Input", "Synth In");
        ini.WriteBool("Donate", "Button", false);
        EXPECT_EQ(folder.Text("quorvin.INI"), first) << "write " << write;
    }
}

// Text the parser would misread is blanked: the entries around it read as they stand,
// and writes neither lose them nor change them, however many there are.
TEST_F(IniFileTest, TextTheParserWouldMisreadIsDroppedAndTheEntriesKept) {
    struct Case {
        const char* name;
        QByteArray file;
        const char *section, *key, *value;
    };
    const Case cases[] = {
        // Once filed under a section "MidiDevices\nInput", one more line every write.
        {"section line left open", "[Donate]\nButton=0\n[MidiDevices\nInput=BCR2000\n", "Donate",
         "Input", "BCR2000"},
        // Once the end of everything the parser read.
        {"zero byte", QByteArray("[A]\nx=1\n\0\n[B]\ny=2\n", 18), "B", "y", "2"},
        // Once part of a key's name; at the file's start after a write, a section.
        {"byte-order mark inside", "[A]\nx=1\n\xEF\xBB\xBF[B]\ny=2\n", "B", "y", "2"},
        // Skipped, and gone after a write; the entries around it stay.
        {"key without =", "[A]\nloose\nx=1\nloose too\n", "A", "x", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        folder.Write("quorvin.INI", c.file);
        EXPECT_EQ(ini.ReadString(c.section, c.key, "missing").toStdString(), c.value);
        ini.WriteString("MidiDevices", "Input", "None");
        const std::string once = folder.Text("quorvin.INI");
        ini.WriteString("MidiDevices", "Input", "None");
        EXPECT_EQ(folder.Text("quorvin.INI"), once);
        EXPECT_EQ(ini.ReadString(c.section, c.key, "missing").toStdString(), c.value);
        EXPECT_EQ(ini.ReadString("MidiDevices", "Input", "missing"), "None");
    }
}

TEST_F(IniFileTest, EveryWriteReachesTheFileAtOnce) {
    ini.WriteString("MidiDevices", "Input", "A");
    EXPECT_EQ(IniFile(ini.FileName()).ReadString("MidiDevices", "Input", ""), "A");

    // A change made behind its back is seen by the next read and kept by the next write.
    folder.Write("quorvin.INI", "[MidiDevices]\nInput=A\nOutput=B\n");
    EXPECT_EQ(ini.ReadString("MidiDevices", "Output", ""), "B");
    ini.WriteString("MidiDevices", "Input", "C");
    EXPECT_EQ(folder.Text("quorvin.INI"), "[MidiDevices]\nInput=C\nOutput=B\n");
}

TEST_F(IniFileTest, FailedWriteRaisesAnErrorNamingTheFile) {
    const QString fileName = folder.File("missing folder/quorvin.INI");
    IniFile unwritable(fileName);
    EXPECT_EQ(QString::fromStdString(
                  ErrorOf<EIniFileError>([&] { unwritable.WriteString("Donate", "Button", "1"); })),
              "Unable to write to " + fileName);
}

TEST_F(IniFileTest, BoolsAreWrittenAsOneAndZero) {
    ini.WriteBool("Donate", "Button", false);
    EXPECT_EQ(folder.Text("quorvin.INI"), "[Donate]\nButton=0\n");
    EXPECT_FALSE(ini.ReadBool("Donate", "Button", true));
    ini.WriteInteger("Donate", "Button", -12);
    EXPECT_EQ(ini.ReadInteger("Donate", "Button", 0), -12);
}

// "Button" is read as a whole number: anything else gives the default, and for the
// donate button any number but 0 means shown.
TEST_F(IniFileTest, ButtonIsReadAsAWholeNumber) {
    struct Case {
        const char* text;
        int integer; // with default 99
        bool shown;  // with default true
    };
    const Case cases[] = {
        {"0", 0, false},
        {"1", 1, true},
        {"2", 2, true},
        {"-1", -1, true},
        {"+0", 0, false},
        {" 0", 0, false},
        {"00", 0, false},
        {"0x10", 16, true},
        {"$0", 0, false},
        {"yes", 99, true},
        {"", 99, true},
        {"1.0", 99, true},
        {"0 1", 99, true},
        {"12abc", 99, true},
        {"0x", 99, true},
        {"2147483647", 2147483647, true},
        {"-2147483648", -2147483647 - 1, true},
        {"2147483648", 99, true},
        {"99999999999999", 99, true},
    };
    for (const Case& c : cases) {
        folder.Write("quorvin.INI", QByteArray("[Donate]\nButton=") + c.text + "\n");
        EXPECT_EQ(ini.ReadInteger("Donate", "Button", 99), c.integer) << '"' << c.text << '"';
        EXPECT_EQ(ini.ReadBool("Donate", "Button", true), c.shown) << '"' << c.text << '"';
    }
}

} // namespace
