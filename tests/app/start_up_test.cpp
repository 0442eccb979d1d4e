#include "app/window_scale.h"
#include "platform/shell/ini_file.h"
#include "window_fixture.h"

#include <QAccessible>
#include <QDir>
#include <QLabel>
#include <QTabWidget>
#include <QToolButton>

#include "widgets/mbadsr2.h"

namespace {

TEST_F(WindowTest, StartsWithoutSettingsFileOnTheMidiPageWithDonateShown) {
    AddInterface();
    Open();

    EXPECT_EQ(window->iniFile->FileName(), folder.File(IniName()));
    EXPECT_FALSE(window->sbDonate->isHidden());
    EXPECT_EQ(window->pcGraphMidi->currentWidget(), window->tsMidi);
    EXPECT_EQ(window->iMidiIn, -1);
    EXPECT_EQ(window->iCtrlOut, -1);
    EXPECT_TRUE(dialogs.shown.empty());

    Close();
    EXPECT_EQ(folder.Text(IniName()), "[MidiDevices]\nInput=None\nOutput=None\nCtrlInput=None\n"
                                      "CtrlOutput=None\n\n\n[Donate]\nButton=1\n\n\n"
                                      "[Window]\nWidth=946\nHeight=758\n");
}

// The donate button follows "Button" read as a whole number, and shut-down writes back
// what was shown.
TEST_F(WindowTest, DonateButtonFollowsTheSettingsFileAndIsWrittenBack) {
    struct Case {
        const char* stored;
        bool hidden;
        const char* written;
    };
    const Case cases[] = {{"0", true, "0"},
                          {"1", false, "1"},
                          {"2", false, "1"},
                          {"no", false, "1"},
                          {"", false, "1"}};
    AddInterface();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        folder.Write(IniName(), QByteArray("[MidiDevices]\nInput=None\nOutput=None\nCtrlInput="
                                           "None\nCtrlOutput=None\n\n[Donate]\nButton=") +
                                    c.stored + "\n");
        Open();
        EXPECT_EQ(window->sbDonate->isHidden(), c.hidden);
        Close();
        EXPECT_EQ(folder.Text(IniName()),
                  std::string("[MidiDevices]\nInput=None\nOutput=None\nCtrlInput=None\n"
                              "CtrlOutput=None\n\n\n[Donate]\nButton=") +
                      c.written + "\n\n\n[Window]\nWidth=946\nHeight=758\n");
    }
}

TEST_F(WindowTest, ShutDownThatCannotWriteTheSettingsShowsTheErrorAndEnds) {
    AddInterface();
    Open();
    const QString fileName = window->iniFile->FileName();
    // A folder in the file's place cannot be written, not even by root.
    ASSERT_TRUE(QFile::remove(fileName));
    ASSERT_TRUE(QDir(folder.Path()).mkdir(IniName()));

    Close();

    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, ShownKind::ErrorBox);
    EXPECT_EQ(dialogs.shown[0].text, "Unable to write to " + fileName);
}

TEST_F(WindowTest, GraphsStartWithTheStartUpEnvelope) {
    Open();
    const int expected[8] = {5, 31, 1, 20, 31, 10, 10, 0};
    for (Tmbadsr2* graph : {window->VCAadsr, window->VCFadsr}) {
        SCOPED_TRACE(graph->objectName().toStdString());
        for (int index = 0; index < 8; ++index)
            EXPECT_EQ(graph->GetValue(index), expected[index]) << "index " << index;
    }
}

TEST_F(WindowTest, ParameterTableIsTiedToThePanelLabels) {
    Open();
    EXPECT_EQ(window->params[0].label, window->lBut36);
    EXPECT_EQ(window->params[24].label, window->lEnc20);
    EXPECT_EQ(window->params[34].label, window->lEnc27);

    window->params[22].SetFromController(1);
    EXPECT_EQ(window->lBut33->text(), " 8'");
}

// With no patch yet, each value label holds its parameter's name, smaller and dimmed, and
// a screen reader hears that there is no value; a row then given a value shows it, in a
// value's look, and the others stay as they were.
TEST_F(WindowTest, BeforeAnyPatchTheValueLabelsHoldTheirCaptionsAndNoValue) {
    AddInterface();
    Open();
    const QColor yellow(255, 255, 0);
    for (int row = 0; row < kParamCount; ++row) {
        const QLabel& label = *window->params[row].label;
        SCOPED_TRACE(label.objectName().toStdString());
        EXPECT_EQ(label.text(), kParamRows[row].caption);
        EXPECT_NE(label.palette().color(QPalette::WindowText), yellow);
        EXPECT_LE(label.font().pointSize(), window->Label12->font().pointSize())
            << "no bigger than the captions under the controls";
        QAccessibleInterface* read =
            QAccessible::queryAccessibleInterface(window->params[row].label);
        // A slider holds no value, a named row's combo box has no item selected.
        if (read->valueInterface() != nullptr)
            EXPECT_FALSE(read->valueInterface()->currentValue().isValid());
        else
            ASSERT_EQ(read->role(), QAccessible::ComboBox);
        for (int item = 0; item < read->childCount(); ++item)
            EXPECT_FALSE(read->child(item)->state().selected);
        EXPECT_EQ(read->text(QAccessible::Value), "no value yet");
        EXPECT_TRUE(read->text(QAccessible::Description).startsWith("no value yet; "));
    }

    constexpr int kCutoff = 6;
    const QLabel& cutoff = *window->params[kCutoff].label;
    window->Session().Apply(PatchChange::Row(kCutoff, 40), ChangeSource::Screen);
    EXPECT_EQ(cutoff.text(), "40");
    EXPECT_EQ(cutoff.palette().color(QPalette::WindowText), yellow);
    EXPECT_GT(cutoff.font().pointSize(), window->Label12->font().pointSize());
    EXPECT_EQ(QAccessible::queryAccessibleInterface(window->params[kCutoff].label)
                  ->valueInterface()
                  ->currentValue(),
              QVariant(40));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(window->params[kCutoff].label)
                  ->text(QAccessible::Description),
              "0 to 63");
    EXPECT_EQ(window->params[kCutoff + 1].label->text(), kParamRows[kCutoff + 1].caption);
}

TEST(IniFileName, IsTheExecutablesNameWithExtensionIni) {
    EXPECT_EQ(IniFileNameFor("/opt/quorvin/quorvin"), "quorvin.INI");
    EXPECT_EQ(IniFileNameFor("C:/Programs/Quorvin/quorvin.exe"), "quorvin.INI");
    EXPECT_EQ(IniFileNameFor("/home/a.b/quorvin"), "quorvin.INI");
    EXPECT_EQ(IniFileNameFor("/opt/quorvin.v2.exe"), "quorvin.v2.INI");
}

} // namespace

namespace {

// The size the window opens at, from the size remembered and the room the screen has.
TEST(StartWindowSize, IsTheRememberedOrDesignSizeWithinTheScreenAndNeverBelowTheSmallest) {
    struct Case {
        QSize remembered;
        QSize room;
        QSize opened;
    };
    const QSize laptop(1366, 768 - 32 - 30); // below a desktop panel and a title bar
    const Case cases[] = {
        {{}, {1920, 1050}, {946, 758}},
        {{}, laptop, {881, 706}},           // the design, shrunk in proportion
        {{1200, 900}, laptop, {1200, 706}}, // a remembered size, cut to the screen
        {{1200, 900}, {1920, 1050}, {1200, 900}},
        {{500, 400}, {1920, 1050}, {851, 682}}, // never below the smallest
        {{0, 900}, {1920, 1050}, {946, 758}},
        // A screen that cannot hold the smallest leaves the size as it is.
        {{}, {800, 600}, {946, 758}},
        {{2000, 1500}, {800, 600}, {2000, 1500}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.remembered.width() << "x" << c.remembered.height()
                                        << " in " << c.room.width() << "x" << c.room.height());
        EXPECT_EQ(StartWindowSize(c.remembered, c.room), c.opened);
    }
}

// The size is kept in its own section, which editors that know nothing of it leave alone;
// a size that is not one opens the design size. (The test screen is too small to bound
// it.)
TEST_F(WindowTest, TheWindowOpensAtTheSizeItHadWhenItClosed) {
    struct Case {
        const char* stored;
        QSize opened;
    };
    const Case cases[] = {{"", {946, 758}},
                          {"[Window]\nWidth=1200\nHeight=900\n", {1200, 900}},
                          {"[Window]\nWidth=500\nHeight=400\n", {851, 682}},
                          {"[Window]\nWidth=wide\nHeight=900\n", {946, 758}}};
    AddInterface();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        folder.Write(IniName(), QByteArray(c.stored));
        Open();
        EXPECT_EQ(window->size(), c.opened);
        window->resize(c.opened + QSize(10, 20));
        Close();
        IniFile ini(folder.File(IniName()));
        EXPECT_EQ(ini.ReadInteger("Window", "Width", 0), c.opened.width() + 10);
        EXPECT_EQ(ini.ReadInteger("Window", "Height", 0), c.opened.height() + 20);
    }
}

} // namespace
