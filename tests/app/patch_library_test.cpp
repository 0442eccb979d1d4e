// The "Lib" page on a real window: saving, listing, auditioning, importing and
// exporting patches, and the backup and write against the simulated DW-6000.
#include "history/history_controls.h"
#include "library/patch_library.h"
#include "midi/midi_input.h"
#include "sim/dw6000_patch.h"
#include "synth_link_fixture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QTreeView>

#include <utility>

namespace {

void PressKey(QWidget* widget, Qt::Key key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
}

class PatchLibraryTest : public SynthLinkTest {
protected:
    QString LibraryFile(const QString& name) const {
        return TPatchLibrary::Folder() + QLatin1Char('/') + name + QStringLiteral(".syx");
    }
    Bytes LibraryBytes(const QString& name) const {
        QFile file(LibraryFile(name));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QByteArray bytes = file.readAll();
        return {bytes.begin(), bytes.end()};
    }
    void PutInLibrary(const QString& name, const Bytes& bytes) const {
        QDir().mkpath(TPatchLibrary::Folder());
        QFile file(LibraryFile(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    }
    QAbstractItemModel& Model() const { return *window->lbLib->model(); }
    QModelIndex Row(int row, const QModelIndex& parent = {}) const {
        return Model().index(row, 0, parent);
    }
    // The names of the rows under parent: entries, or a bank's programs.
    QStringList Listed(const QModelIndex& parent = {}) const {
        QStringList names;
        for (int row = 0; row < Model().rowCount(parent); ++row)
            names.append(Row(row, parent).data(Qt::UserRole).toString());
        return names;
    }
    QModelIndex Find(const QString& name) const {
        for (int row = 0; row < Model().rowCount(); ++row) {
            if (Row(row).data(Qt::UserRole).toString() == name)
                return Row(row);
            const int program = int(Listed(Row(row)).indexOf(name));
            if (program >= 0)
                return Row(program, Row(row));
        }
        return {};
    }
    QStringList Programs(const QString& bank) const { return Listed(Find(bank)); }
    // The rows the list shows, as they read: entries, and the programs of open banks.
    QStringList ShownRows() const {
        QStringList rows;
        for (int row = 0; row < Model().rowCount(); ++row) {
            rows.append(Row(row).data().toString());
            if (window->lbLib->isExpanded(Row(row)))
                for (int program = 0; program < Model().rowCount(Row(row)); ++program)
                    rows.append(Row(program, Row(row)).data().toString());
        }
        return rows;
    }
    void ChooseRow(const QString& name) {
        const QModelIndex row = Find(name);
        ASSERT_TRUE(row.isValid()) << name.toStdString();
        window->lbLib->setCurrentIndex(row);
    }
    void SetCurrentRow(int row) { window->lbLib->setCurrentIndex(Row(row)); }
    void Select(const QModelIndex& row, bool on) {
        window->lbLib->selectionModel()->select(row, on ? QItemSelectionModel::Select
                                                        : QItemSelectionModel::Deselect);
    }
    // A key pressed while the list has the focus, as Qt delivers it: a shortcut of the
    // window fires unless the list takes the key first by accepting its override.
    void PressInList(const QKeySequence& key) {
        const auto combination = key[0];
        QKeyEvent override(QEvent::ShortcutOverride, combination.key(),
                           combination.keyboardModifiers());
        override.ignore();
        QCoreApplication::sendEvent(window->lbLib, &override);
        if (!override.isAccepted())
            for (QShortcut* shortcut : window->findChildren<QShortcut*>())
                if (shortcut->key() == key) {
                    emit shortcut->activated();
                    Settle();
                    return;
                }
        QKeyEvent press(QEvent::KeyPress, combination.key(), combination.keyboardModifiers());
        QCoreApplication::sendEvent(window->lbLib, &press);
        Settle();
    }
    QString Status() const { return Library().lStatus->toPlainText(); }
    // The patch the window shows, as a dump.
    Bytes Shown() const {
        Bytes dump{0xF0, 0x42, 0x30, 0x04, 0x40};
        dump.resize(31, 0);
        for (const CcParam& row : window->params)
            dump[5 + row.dumpIndex] |= uint8_t(row.value);
        dump.push_back(0xF7);
        return dump;
    }
    TPatchLibrary& Library() const { return *window->PatchLibrary; }
    testing::AssertionResult Idle() {
        return WaitUntil(
            "the library to finish its work", [&] { return !Library().Busy(); },
            std::chrono::seconds(20));
    }

    // The window open on the simulated synthesizer, playing program 88 (another sound
    // than program 11's), whose answers wait until AnswerHeld() hands them over; the
    // start-up request's is handed over.
    void OpenHoldingAnswers() {
        synth.SelectProgram(63);
        midi.Connect("DW Out", [this](const Bytes& bytes) {
            for (const Bytes& reply : synth.Receive(bytes.data(), bytes.size()))
                heldAnswers.push_back(reply);
        });
        OpenOn();
        AnswerHeld();
    }
    void AnswerHeld() {
        for (const Bytes& reply : std::exchange(heldAnswers, {}))
            if (reply.size() == 32)
                FromSynth(reply);
    }
    std::vector<Bytes> heldAnswers; // the synthesizer's answers not handed over yet

    static Dw6000Patch Numbered(uint8_t first) {
        Dw6000Patch patch{};
        for (std::size_t i = 0; i < patch.size(); ++i)
            patch[i] = uint8_t((first + i) & 0x1F);
        return patch;
    }
    // The dumps of Numbered(0) to Numbered(count - 1), one after the other.
    static Bytes NumberedBank(int count) {
        Bytes bank;
        for (int p = 0; p < count; ++p) {
            const Bytes dump = Dump(Numbered(uint8_t(p)));
            bank.insert(bank.end(), dump.begin(), dump.end());
        }
        return bank;
    }
};

TEST_F(PatchLibraryTest, PageControlsFitAndCarryNames) {
    OpenOn();
    for (QWidget* control :
         window->tsPatches->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        SCOPED_TRACE(control->objectName().toStdString());
        EXPECT_LE(control->geometry().right(), 199);
        EXPECT_GE(control->geometry().left(), 0);
        EXPECT_LT(control->geometry().bottom(), 640) << "below the page's foot";
        EXPECT_FALSE(control->accessibleName().isEmpty() &&
                     control->property("text").toString().isEmpty());
    }
    EXPECT_EQ(window->lbLib->accessibleName(), "Patch library");
    EXPECT_EQ(window->ePatchName->accessibleName(), "Patch name");
    EXPECT_EQ(Library().lStatus->accessibleName(), "Library status");
    for (QWidget* a :
         window->tsPatches->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        for (QWidget* b :
             window->tsPatches->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            EXPECT_TRUE(a == b || !a->geometry().intersects(b->geometry()))
                << a->objectName().toStdString() << " overlaps " << b->objectName().toStdString();
}

TEST_F(PatchLibraryTest, SaveWritesTheShownPatchAndAsksBeforeReplacing) {
    ConnectSynth();
    OpenOn();
    ASSERT_TRUE(ControllerGot(kParamCount));
    const Bytes shown = Shown();

    window->ePatchName->setText("Brass");
    window->bSavePatch->click();
    EXPECT_EQ(LibraryBytes("Brass"), shown);
    EXPECT_EQ(Listed(), QStringList{"Brass"});

    // Return saves too; an existing name asks first, and No keeps the file.
    PutInLibrary("Brass", Dump(Numbered(3)));
    dialogs.answers = {DialogAnswer::No};
    PressKey(window->ePatchName, Qt::Key_Return);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].buttons, DialogButtons::YesNo);
    EXPECT_EQ(LibraryBytes("Brass"), Dump(Numbered(3)));
    dialogs.answers = {DialogAnswer::Yes};
    PressKey(window->ePatchName, Qt::Key_Return);
    EXPECT_EQ(LibraryBytes("Brass"), shown);
    EXPECT_TRUE(QDir(TPatchLibrary::Folder()).entryList(QDir::Hidden | QDir::Files).size() == 1)
        << "no temporary file is left";
}

TEST_F(PatchLibraryTest, NamesThatCannotBeFilesAreRefused) {
    OpenOn();
    for (const QString& name : {QString(), QString("a/b"), QString(".."), QString(300, 'x')}) {
        SCOPED_TRACE(name.toStdString());
        Library().lStatus->clear();
        window->ePatchName->setText(name);
        window->bSavePatch->click();
        EXPECT_TRUE(Status().startsWith("Type a name") || Status().startsWith("A patch name") ||
                    Status().startsWith("The patch name"))
            << Status().toStdString();
    }
    EXPECT_TRUE(dialogs.shown.empty()) << "a refusal needs no box";
    EXPECT_TRUE(Listed().isEmpty());
}

// A file where the folder should be stands for any folder that cannot be written (the
// tests may run as root, whom permissions do not stop).
TEST_F(PatchLibraryTest, AnUnwritableFolderSaysSo) {
    QDir().mkpath(folder.File("quorvin"));
    folder.Write("quorvin/library", "not a folder");
    OpenOn();
    window->ePatchName->setText("Lost");
    window->bSavePatch->click();
    EXPECT_EQ(Status(), "Cannot make the library folder " + TPatchLibrary::Folder());
}

TEST_F(PatchLibraryTest, ListFollowsTheFolderSortedIgnoringCase) {
    PutInLibrary("beta", Dump(Numbered(1)));
    OpenOn();
    EXPECT_EQ(Listed(), QStringList{"beta"});
    PutInLibrary("Alpha", Dump(Numbered(2)));
    PutInLibrary("gamma", Dump(Numbered(3)));
    QFile(TPatchLibrary::Folder() + "/notes.txt").open(QIODevice::WriteOnly);
    EXPECT_TRUE(WaitUntil("the list to show Alpha, beta, gamma", [&] {
        return Listed() == QStringList{"Alpha", "beta", "gamma"};
    })) << Listed().join(",").toStdString();
    QFile::rename(LibraryFile("beta"), LibraryFile("Zeta"));
    QFile::remove(LibraryFile("gamma"));
    EXPECT_TRUE(WaitUntil("the list to show Alpha, Zeta", [&] {
        return Listed() == QStringList{"Alpha", "Zeta"};
    })) << Listed().join(",").toStdString();
}

// A synthesizer with a waveform expansion keeps data in bits no row holds. A patch saved
// from it keeps them, and a stored patch goes back whole: its own bits, not those of the
// patch it replaces.
TEST_F(PatchLibraryTest, BitsNoRowHoldsAreSavedAndLoadedWithTheirPatch) {
    synth = Dw6000Sim(Dw6000Settings{.expansionBits = true});
    ConnectSynth();
    OpenOn();
    ASSERT_TRUE(ControllerGot(kParamCount));
    const Dw6000Patch played = synth.EditBuffer();
    ASSERT_NE(played[1] & 0x60, 0);

    window->ePatchName->setText("Expanded");
    window->bSavePatch->click();
    EXPECT_EQ(LibraryBytes("Expanded"), Dump(played));

    Dw6000Patch stored = Numbered(3);
    stored[1] = uint8_t((stored[1] & 0x1F) | 0x40); // another wave bank
    stored[2] = uint8_t(stored[2] | 0x40);
    PutInLibrary("Other bank", Dump(stored));
    ASSERT_TRUE(WaitUntil("both listed", [&] { return Listed().size() == 2; }));
    ChooseRow("Other bank");
    EXPECT_EQ(synth.EditBuffer(), stored);
}

TEST_F(PatchLibraryTest, ListSortsNumbersAsNumbersFiltersAndMarksEqualSounds) {
    for (const char* name : {"p 50", "p 6", "p 5", "P 51"})
        PutInLibrary(name, Dump(Numbered(uint8_t(QString(name).mid(2).toInt()))));
    PutInLibrary("Horn", Dump(Numbered(5)));
    Bytes otherChannel = Dump(Numbered(5));
    otherChannel[2] = 0x3B;
    PutInLibrary("zz", otherChannel);
    OpenOn();
    EXPECT_EQ(Listed(), (QStringList{"Horn", "p 5", "p 6", "p 50", "P 51", "zz"}));
    EXPECT_EQ(ShownRows(), (QStringList{"Horn  — same sound as p 5", "p 5  — same sound as Horn",
                                        "p 6", "p 50", "P 51", "zz  — same sound as Horn"}))
        << "the same 26 bytes, whatever the names and the channel";
    EXPECT_EQ(Row(0).data(Qt::ToolTipRole).toString(), "Horn  — same sound as p 5");

    Library().eFilter->setText("p 5");
    EXPECT_EQ(ShownRows(), (QStringList{"p 5  — same sound as Horn", "p 50", "P 51"}));
    Library().eFilter->setText("HORN");
    EXPECT_EQ(ShownRows(), QStringList{"Horn  — same sound as p 5"});
    PutInLibrary("horn 2", Dump(Numbered(9)));
    EXPECT_TRUE(WaitUntil("a new file to be listed under the filter", [&] {
        return ShownRows().size() == 2;
    })) << ShownRows().join(",").toStdString();
    Library().eFilter->clear();
    EXPECT_EQ(ShownRows().size(), 7);
    EXPECT_EQ(Library().eFilter->accessibleName(), "Filter the library");
}

TEST_F(PatchLibraryTest, RenameKeepsEveryFileWhenTheNameCannotBeTaken) {
    PutInLibrary("Brass", Dump(Numbered(1)));
    PutInLibrary("Horn", Dump(Numbered(2)));
    OpenOn();
    struct Case {
        QString to;
        QString status;
    };
    const Case refused[] = {
        {"Horn", "A patch named \"Horn\" is in the library already: \"Brass\" keeps its name."},
        {"a/b", "A patch name cannot contain \"/\". \"Brass\" keeps its name."},
        {".hidden", "A patch name cannot begin with a dot: its file would be hidden. \"Brass\" "
                    "keeps its name."},
        {"  ", "Type a name for the patch first. \"Brass\" keeps its name."},
        {QString(300, 'x'), "The patch name is too long (at most 200 bytes). \"Brass\" keeps "
                            "its name."},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.to.toStdString());
        Library().Rename("Brass", c.to);
        EXPECT_EQ(Status(), c.status);
        EXPECT_EQ(Listed(), (QStringList{"Brass", "Horn"}));
        EXPECT_EQ(LibraryBytes("Brass"), Dump(Numbered(1)));
        EXPECT_EQ(LibraryBytes("Horn"), Dump(Numbered(2)));
    }
    EXPECT_TRUE(dialogs.shown.empty()) << "a refusal needs no box";

    // F2 edits the name alone, not the mark beside it, and Return renames the file.
    PutInLibrary("Tuba", Dump(Numbered(2)));
    ASSERT_TRUE(WaitUntil("Tuba to be listed", [&] { return Listed().size() == 3; }));
    ChooseRow("Horn");
    PressKey(window->lbLib, Qt::Key_F2);
    auto* editor = window->lbLib->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "Horn");
    editor->setText("Horn section");
    PressKey(editor, Qt::Key_Return);
    Settle();
    EXPECT_EQ(Listed(), (QStringList{"Brass", "Horn section", "Tuba"}));
    EXPECT_EQ(LibraryBytes("Horn section"), Dump(Numbered(2)));
    EXPECT_FALSE(QFile::exists(LibraryFile("Horn")));
    EXPECT_EQ(Status(), "Renamed \"Horn\" to \"Horn section\".");
    EXPECT_EQ(window->lbLib->currentIndex().data(Qt::UserRole).toString(), "Horn section");
    Library().Rename("Tuba", "tuba");
    EXPECT_EQ(Listed(), (QStringList{"Brass", "Horn section", "tuba"})) << "a new case is a name";
}

TEST_F(PatchLibraryTest, DeleteGoesToTheTrashAndUndoBringsItBackWithoutLosingAFile) {
    ConnectSynth();
    PutInLibrary("one", Dump(Numbered(1)));
    PutInLibrary("two", Dump(Numbered(2)));
    PutInLibrary("three", Dump(Numbered(3)));
    OpenOn();
    ASSERT_TRUE(ControllerGot(kParamCount));
    const Dw6000Patch before = synth.EditBuffer();
    ChooseRow("two");
    Settle();
    ASSERT_EQ(synth.EditBuffer(), Numbered(2));

    PressKey(window->lbLib, Qt::Key_Delete);
    EXPECT_EQ(Listed(), (QStringList{"one", "three"}));
    EXPECT_FALSE(QFile::exists(LibraryFile("two")));
    EXPECT_EQ(Status(), "\"two\" moved to the trash. Undo Delete brings it back.");
    EXPECT_TRUE(Library().bUndoDelete->isEnabled());

    // Right after a deletion Ctrl+Z in the list is the list's; the patch stays.
    PressInList(QKeySequence(Qt::CTRL | Qt::Key_Z));
    EXPECT_EQ(Listed(), (QStringList{"one", "three", "two"}));
    EXPECT_EQ(LibraryBytes("two"), Dump(Numbered(2)));
    EXPECT_EQ(Status(), "Brought back \"two\".");
    EXPECT_EQ(synth.EditBuffer(), Numbered(2));
    EXPECT_FALSE(Library().bUndoDelete->isEnabled());
    // With no deletion to take back, Ctrl+Z in the list is the patch's undo again.
    PressInList(QKeySequence(Qt::CTRL | Qt::Key_Z));
    EXPECT_EQ(synth.EditBuffer(), before);

    // Two chosen go as one step; a name taken again meanwhile is never overwritten.
    window->lbLib->selectAll();
    Select(Row(1), false);
    PressKey(window->lbLib, Qt::Key_Delete);
    EXPECT_EQ(Listed(), QStringList{"three"});
    EXPECT_EQ(Status(), "2 patches moved to the trash. Undo Delete brings them back.");
    PutInLibrary("one", Dump(Numbered(7)));
    ASSERT_TRUE(WaitUntil("the new one to be listed", [&] { return Listed().size() == 2; }));
    Library().bUndoDelete->click();
    EXPECT_EQ(Listed(), (QStringList{"one", "one (restored)", "three", "two"}));
    EXPECT_EQ(LibraryBytes("one"), Dump(Numbered(7)));
    EXPECT_EQ(LibraryBytes("one (restored)"), Dump(Numbered(1)));
    EXPECT_EQ(LibraryBytes("two"), Dump(Numbered(2)));
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(PatchLibraryTest, AuditionLoadsTheEditBufferAndShowsThePatchNotMemory) {
    ConnectSynth();
    PutInLibrary("one", Dump(Numbered(1)));
    Bytes otherChannel = Dump(Numbered(9));
    otherChannel[2] = 0x3A;
    PutInLibrary("two", otherChannel);
    OpenOn();
    ASSERT_TRUE(ControllerGot(kParamCount));
    const auto memory = [&] {
        std::vector<Dw6000Patch> programs;
        for (int p = 0; p < Dw6000Sim::kProgramCount; ++p)
            programs.push_back(synth.Program(p));
        return programs;
    }();
    midi.ClearSent("DW Out");
    midi.ClearSent("BCR Out");

    window->lbLib->setFocus();
    SetCurrentRow(0);
    // The DW-6000 loads no dump: the patch goes as parameter changes, one for each byte
    // that differs from what the synthesizer holds.
    const std::vector<Bytes> sent = SentTo("DW Out");
    EXPECT_FALSE(sent.empty());
    EXPECT_LE(sent.size(), std::size_t(kPatchByteCount));
    for (const Bytes& message : sent)
        EXPECT_EQ(Bytes(message.begin(), message.begin() + 5),
                  (Bytes{0xF0, 0x42, 0x30, 0x04, 0x41}));
    EXPECT_EQ(synth.EditBuffer(), Numbered(1));
    EXPECT_EQ(Shown(), Dump(Numbered(1)));
    ASSERT_TRUE(ControllerGot(kParamCount));
    EXPECT_EQ(midi.Sent("BCR Out").size(), std::size_t(kParamCount));

    // The arrow keys choose as the mouse does; a dump from another channel goes on
    // channel 1.
    PressKey(window->lbLib, Qt::Key_Down);
    EXPECT_EQ(synth.EditBuffer(), Numbered(9));
    EXPECT_EQ(Shown(), Dump(Numbered(9)));
    for (int p = 0; p < Dw6000Sim::kProgramCount; ++p)
        EXPECT_EQ(synth.Program(p), memory[p]) << "program " << p;
    EXPECT_TRUE(dialogs.shown.empty());
}

// An audition replaces the edit like a fetched patch: one undo brings the edit back, and
// the auditioned patch is what Compare plays against.
TEST_F(PatchLibraryTest, AnAuditionIsOneUndoAwayAndTheCompareReference) {
    ConnectSynth();
    PutInLibrary("one", Dump(Numbered(1)));
    OpenOn();
    ASSERT_TRUE(ControllerGot(kParamCount));
    const Dw6000Patch before = synth.EditBuffer();
    SetCurrentRow(0);
    ASSERT_EQ(synth.EditBuffer(), Numbered(1));

    const uint8_t cutoff = Numbered(1)[5] == 10 ? 20 : 10;
    midi.Inject("BCR In", {0xB0, 37, cutoff});
    midi.WaitDelivered("BCR In");
    Settle();
    ASSERT_EQ(synth.EditBuffer()[5], cutoff);
    window->History->SetComparing(true);
    Settle();
    EXPECT_EQ(synth.EditBuffer(), Numbered(1));
    window->History->SetComparing(false);
    Settle();
    EXPECT_EQ(synth.EditBuffer()[5], cutoff);

    window->History->Undo();
    Settle();
    EXPECT_EQ(synth.EditBuffer(), Numbered(1));
    window->History->Undo();
    Settle();
    EXPECT_EQ(synth.EditBuffer(), before);
    EXPECT_EQ(Shown(), Dump(before));
}

// Without the synthesizer's output the patch is still shown, and the user is told once.
TEST_F(PatchLibraryTest, AnAuditionWithoutTheOutputSaysSoOnce) {
    PutInLibrary("one", Dump(Numbered(1)));
    PutInLibrary("two", Dump(Numbered(2)));
    OpenOn("None");
    SetCurrentRow(0);
    SetCurrentRow(1);
    EXPECT_EQ(Shown(), Dump(Numbered(2)));
    EXPECT_TRUE(Status().startsWith("No Midi output device selected for the DW6000"));
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(PatchLibraryTest, AVanishedOrCorruptFileSaysSoAndChangesNothing) {
    PutInLibrary("gone", Dump(Numbered(1)));
    PutInLibrary("junk", {0xF0, 0x42, 0x30, 0x04, 0x40, 0x01, 0xF7});
    OpenOn();
    const Bytes before = Shown();
    QFile::remove(LibraryFile("gone"));
    SetCurrentRow(0);
    ASSERT_EQ(Listed(), QStringList{"junk"}) << "the list follows at once";
    EXPECT_TRUE(Status().contains("\"gone\"")) << Status().toStdString();
    SetCurrentRow(0);
    EXPECT_TRUE(Status().contains("no whole DW-6000 patch")) << Status().toStdString();
    EXPECT_EQ(Shown(), before);
}

TEST_F(PatchLibraryTest, ImportKeepsABankAndExportGivesItBackInEitherForm) {
    OpenOn();
    Bytes bank;
    Bytes written; // per program: program change, dump, write request
    for (int p = 0; p < 64; ++p) {
        Bytes dump = Dump(Numbered(uint8_t(p)));
        dump[2] = uint8_t(0x30 | (p % 16));
        bank.insert(bank.end(), dump.begin(), dump.end());
        const uint8_t channel = uint8_t(p % 16);
        written.insert(written.end(), {uint8_t(0xC0 | channel), uint8_t(p)});
        written.insert(written.end(), dump.begin(), dump.end());
        written.insert(written.end(),
                       {0xF0, 0x42, uint8_t(0x30 | channel), 0x04, 0x11, uint8_t(p), 0xF7});
    }
    const Bytes junk{0x90, 0x40, 0x40};
    Bytes file = junk;
    file.insert(file.end(), bank.begin(), bank.end());
    folder.Write("Factory.syx",
                 QByteArray(reinterpret_cast<const char*>(file.data()), file.size()));
    dialogs.fileNames = {folder.File("Factory.syx")};
    window->PatchLibrary->bImport->click();
    EXPECT_EQ(Status(), "64 patches imported, 1 message skipped");
    EXPECT_EQ(Listed(), QStringList{"Factory"});
    ASSERT_EQ(Programs("Factory").size(), 64);
    EXPECT_EQ(Programs("Factory").front(), "Factory 11");
    EXPECT_EQ(Programs("Factory").back(), "Factory 88");
    EXPECT_EQ(LibraryBytes("Factory"), bank) << "one file, the dumps in program order";

    // Nothing chosen: all of it, back to back, exactly as read.
    window->lbLib->clearSelection();
    dialogs.fileNames = {folder.File("out.syx")};
    window->PatchLibrary->bExport->click();
    const QByteArray exported = folder.Read("out.syx");
    EXPECT_EQ(Bytes(exported.begin(), exported.end()), bank);

    // The bank chosen: each program as a program change, its dump and a write request,
    // which an import reads back as the same bank.
    ChooseRow("Factory");
    dialogs.fileNames = {folder.File("Written.syx")};
    window->PatchLibrary->bExport->click();
    const QByteArray asWritten = folder.Read("Written.syx");
    EXPECT_EQ(Bytes(asWritten.begin(), asWritten.end()), written);
    dialogs.fileNames = {folder.File("Written.syx")};
    window->PatchLibrary->bImport->click();
    EXPECT_EQ(LibraryBytes("Written"), bank);

    // Programs chosen only, in the list's order.
    window->lbLib->clearSelection();
    Select(Find("Factory 22"), true);
    Select(Find("Factory 13"), true);
    dialogs.fileNames = {folder.File("two.syx")};
    window->PatchLibrary->bExport->click();
    const QByteArray two = folder.Read("two.syx");
    Bytes expected(bank.begin() + 2 * 32, bank.begin() + 3 * 32);
    expected.insert(expected.end(), bank.begin() + 9 * 32, bank.begin() + 10 * 32);
    EXPECT_EQ(Bytes(two.begin(), two.end()), expected);

    // Three dumps make a bank of 11-13, one a patch; a file of none says so.
    Bytes three(bank.begin(), bank.begin() + 96);
    folder.Write("Set.syx", QByteArray(reinterpret_cast<const char*>(three.data()), 96));
    folder.Write("Horn.syx", QByteArray(reinterpret_cast<const char*>(three.data()), 32));
    folder.Write("Empty.syx", QByteArray());
    dialogs.Clear();
    dialogs.fileNames = {folder.File("Set.syx"), folder.File("Horn.syx"), folder.File("Empty.syx")};
    window->PatchLibrary->bImport->click();
    EXPECT_EQ(Programs("Set"), (QStringList{"Set 11", "Set 12", "Set 13"}));
    EXPECT_EQ(Status(), "3 patches imported, 0 messages skipped");
    window->PatchLibrary->bImport->click();
    EXPECT_TRUE(Listed().contains("Horn"));
    EXPECT_TRUE(Programs("Horn").isEmpty());
    EXPECT_EQ(LibraryBytes("Horn"), Bytes(three.begin(), three.begin() + 32));
    window->PatchLibrary->bImport->click();
    EXPECT_TRUE(Status().endsWith("holds no DW-6000 patch (0 messages skipped)."));
    EXPECT_TRUE(dialogs.Texts(ShownKind::MessageDialog).empty());
}

// Export offers the library's folder, then the folder a file was last imported from or
// exported to; a patch imported is heard as a click on it is, a bank is not.
TEST_F(PatchLibraryTest, ExportOpensWhereFilesWereLastAndAnImportedPatchIsHeard) {
    ConnectSynth();
    PutInLibrary("one", Dump(Numbered(1)));
    OpenOn();
    ASSERT_TRUE(ControllerGot(kParamCount));
    window->PatchLibrary->bExport->click(); // the whole library, cancelled
    ASSERT_EQ(dialogs.suggestedFiles.size(), 1u);
    EXPECT_EQ(dialogs.suggestedFiles.back().toStdString(),
              QDir(TPatchLibrary::Folder()).filePath("one.syx").toStdString());

    const Bytes horn = Dump(Numbered(7));
    Bytes set = Dump(Numbered(3));
    const Bytes second = Dump(Numbered(4));
    set.insert(set.end(), second.begin(), second.end());
    QDir(folder.Path()).mkpath("in");
    folder.Write("in/Horn.syx", QByteArray(reinterpret_cast<const char*>(horn.data()), 32));
    folder.Write("in/Set.syx", QByteArray(reinterpret_cast<const char*>(set.data()), 64));
    struct Case {
        const char* file;
        const char* chosen;
        Dw6000Patch heard; // the synthesizer's edit buffer after the import
    };
    const Case cases[] = {
        {"in/Horn.syx", "Horn", Numbered(7)},
        {"in/Set.syx", "Set", Numbered(7)}, // a bank is opened, not heard
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        dialogs.fileNames = {folder.File(c.file)};
        window->PatchLibrary->bImport->click();
        EXPECT_EQ(window->lbLib->currentIndex().data(Qt::UserRole).toString(), c.chosen);
        EXPECT_EQ(synth.EditBuffer(), c.heard);
        window->PatchLibrary->bExport->click(); // cancelled
        EXPECT_EQ(
            dialogs.suggestedFiles.back().toStdString(),
            QDir(folder.File("in")).filePath(QString::fromLatin1(c.chosen) + ".syx").toStdString());
    }
    EXPECT_EQ(Shown(), horn);

    // A file exported elsewhere: the next export offers that folder.
    QDir(folder.Path()).mkpath("out");
    dialogs.fileNames = {folder.File("out/Set.syx")};
    window->PatchLibrary->bExport->click();
    window->PatchLibrary->bExport->click(); // cancelled
    EXPECT_EQ(dialogs.suggestedFiles.back().toStdString(),
              QDir(folder.File("out")).filePath("Set.syx").toStdString());
}

// A bank's programs are heard, marked and written as patches are; the bank alone is
// renamed and deleted, whole.
TEST_F(PatchLibraryTest, ABanksProgramsAreHeardMarkedAndGoWithTheirBank) {
    ConnectSynth();
    const Bytes bank = NumberedBank(3);
    PutInLibrary("Set", bank);
    PutInLibrary("Copy", Dump(Numbered(1)));
    OpenOn();
    ASSERT_TRUE(ControllerGot(kParamCount));
    EXPECT_EQ(Row(0).data().toString(), "Copy  — same sound as Set 12");
    EXPECT_EQ(Row(1, Find("Set")).data().toString(), "12  — same sound as Copy");

    ChooseRow("Set 13");
    EXPECT_EQ(synth.EditBuffer(), Numbered(2));
    EXPECT_EQ(Shown(), Dump(Numbered(2)));
    EXPECT_FALSE(Model().flags(Find("Set 13")) & Qt::ItemIsEditable) << "named by its number";
    PressKey(window->lbLib, Qt::Key_Delete);
    EXPECT_TRUE(Status().startsWith("A program of a bank goes only with its bank"));
    EXPECT_EQ(LibraryBytes("Set"), bank);

    Library().Rename("Set", "Strings");
    EXPECT_EQ(Programs("Strings").size(), 3);
    ChooseRow("Strings");
    PressKey(window->lbLib, Qt::Key_Delete);
    EXPECT_EQ(Listed(), QStringList{"Copy"});
    Library().bUndoDelete->click();
    EXPECT_EQ(LibraryBytes("Strings"), bank);

    // Typing narrows to the programs that match, their bank opened.
    Library().eFilter->setText("strings 12");
    EXPECT_EQ(ShownRows(),
              (QStringList{"Strings  — 3 of 64 programs", "12  — same sound as Copy"}));
    Library().eFilter->clear();
    EXPECT_FALSE(window->lbLib->isExpanded(Find("Strings"))) << "opened by the filter alone";

    // A bank the user opened stays open as the folder changes and the filter narrows.
    window->lbLib->expand(Find("Strings"));
    PutInLibrary("Other", Dump(Numbered(9)));
    ASSERT_TRUE(WaitUntil("Other to be listed", [&] { return Listed().size() == 3; }));
    Library().eFilter->setText("s");
    EXPECT_TRUE(window->lbLib->isExpanded(Find("Strings")));
}

TEST_F(PatchLibraryTest, BackupKeepsEveryProgramAndGivesTheEditBack) {
    ConnectSynth();
    OpenOn();
    ASSERT_TRUE(ControllerGot(kParamCount));
    // An edit not in any program.
    window->Session().Apply(PatchChange::Row(6, 17), ChangeSource::Controller);
    const Bytes edited = Shown();
    midi.ClearSent("BCR Out");

    window->PatchLibrary->bBackup->click();
    EXPECT_TRUE(window->PatchLibrary->bCancel->isEnabled());
    ASSERT_TRUE(Idle());

    ASSERT_EQ(Listed().size(), 1) << "one bank";
    const QString bank = Listed().front();
    EXPECT_TRUE(bank.startsWith("DW-6000 backup ")) << bank.toStdString();
    EXPECT_EQ(Programs(bank).size(), 64);
    Bytes memory;
    for (int p = 0; p < 64; ++p) {
        const Bytes dump = Dump(synth.Program(p));
        memory.insert(memory.end(), dump.begin(), dump.end());
    }
    EXPECT_EQ(LibraryBytes(bank), memory);
    // The display and the controller never saw the programs; the edit is back.
    EXPECT_EQ(Shown(), edited);
    EXPECT_TRUE(midi.Sent("BCR Out").empty());
    EXPECT_EQ(Dump(synth.EditBuffer()), edited);
    EXPECT_EQ(window->PatchLibrary->pbProgress->value(), 64);
    EXPECT_EQ(Status(), "64 programs backed up as \"" + bank + "\".");
    EXPECT_TRUE(dialogs.shown.empty()) << "no box to swallow the next typing";
    // The status reads on the black page: some of its pixels are light.
    window->show();
    window->pcGraphMidi->setCurrentWidget(window->tsPatches);
    Settle();
    const QImage status = window
                              ->grab(QRect(Library().lStatus->mapTo(window.get(), QPoint()),
                                           Library().lStatus->size()))
                              .toImage();
    bool light = false;
    for (int y = 0; y < status.height() && !light; ++y)
        for (int x = 0; x < status.width() && !light; ++x)
            light = qGray(status.pixel(x, y)) > 160;
    EXPECT_TRUE(light) << "the status line is not seen";

    // Another backup, of the same minute or not, is a bank of its own.
    window->PatchLibrary->bBackup->click();
    ASSERT_TRUE(Idle());
    ASSERT_EQ(Listed().size(), 2);
    EXPECT_EQ(LibraryBytes(bank), memory);
    EXPECT_EQ(LibraryBytes(Listed().back()), memory);
}

// The start-up request unanswered when a backup starts: the window's second request for
// the patch is not sent between the backup's, whose answers it would have taken over;
// not when it was due, nor when a reopen arms it again while the backup waits.
TEST_F(PatchLibraryTest, ABackupGetsNoRequestOfTheWindowsBetweenItsOwn) {
    // Answers come only when the test lets them. It plays program 88, so that program
    // 11's answer is told from the sound before at once.
    synth.SelectProgram(63);
    std::vector<Bytes> held;
    int requests = 0;
    midi.Connect("DW Out", [&](const Bytes& bytes) {
        if (bytes.size() == 6)
            ++requests;
        for (const Bytes& reply : synth.Receive(bytes.data(), bytes.size()))
            held.push_back(reply);
    });
    OpenOn();
    held.clear(); // the start-up request goes unanswered
    ASSERT_TRUE(window->patchRefetch->isActive());
    // Well beyond a slow (sanitized) build's answers, which this test hands over itself:
    // a program asked again would be counted.
    window->PatchLibrary->answerTimeoutMs = 3000;
    window->PatchLibrary->bBackup->click();
    EXPECT_FALSE(window->patchRefetch->isActive());
    window->patchRefetch->start(0);
    ASSERT_TRUE(WaitUntil("the second request due", [&] {
        QCoreApplication::processEvents();
        return !window->patchRefetch->isActive();
    }));
    // The start-up request alone: the backup waits for its answer (at most the answer
    // timeout, since it never comes), so that it is not filed as program 11.
    EXPECT_EQ(requests, 1);

    ASSERT_TRUE(WaitUntil(
        "the backup answered to its end",
        [&] {
            std::vector<Bytes> answers;
            answers.swap(held);
            for (const Bytes& answer : answers)
                if (answer.size() == 32)
                    FromSynth(answer);
            return !Library().Busy();
        },
        std::chrono::seconds(60)));
    // The sound playing is asked for first, since the start-up request went unanswered.
    EXPECT_EQ(requests, 1 + 1 + 64);
    ASSERT_EQ(Listed().size(), 1);
    Bytes memory;
    for (int p = 0; p < 64; ++p) {
        const Bytes dump = Dump(synth.Program(p));
        memory.insert(memory.end(), dump.begin(), dump.end());
    }
    EXPECT_EQ(LibraryBytes(Listed().front()), memory);
}

TEST_F(PatchLibraryTest, SilentProgramsAreAskedTwiceThenNamed) {
    // The synthesizer answers every request but those for programs 13 and 14.
    int program = 0;
    int asked13 = 0;
    midi.Connect("DW Out", [&](const Bytes& bytes) {
        if (bytes.size() == 2)
            program = bytes[1];
        if (bytes.size() == 6 && program == 2)
            ++asked13;
        for (const Bytes& reply : synth.Receive(bytes.data(), bytes.size()))
            if (program != 2 && program != 3)
                midi.Inject("DW In", reply);
    });
    OpenOn();
    window->PatchLibrary->answerTimeoutMs = 300; // well beyond a loaded machine's answers
    window->PatchLibrary->bBackup->click();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(asked13, 2);
    ASSERT_EQ(Listed().size(), 1);
    EXPECT_TRUE(Listed().front().endsWith(" partial")) << "a bank that lacks programs";
    const QStringList programs = Programs(Listed().front());
    EXPECT_EQ(programs.size(), 62);
    EXPECT_FALSE(programs.contains(Listed().front() + " 13")) << "the others keep their numbers";
    EXPECT_TRUE(programs.contains(Listed().front() + " 15"));
    EXPECT_TRUE(Status().endsWith("No answer for 13, 14.")) << Status().toStdString();
}

TEST_F(PatchLibraryTest, CancelKeepsWhatArrivedAsAPartialBank) {
    // Answers come only when the test lets them; program 88 plays, another sound than
    // program 11's.
    synth.SelectProgram(63);
    std::vector<Bytes> held;
    midi.Connect("DW Out", [&](const Bytes& bytes) {
        for (const Bytes& reply : synth.Receive(bytes.data(), bytes.size()))
            held.push_back(reply);
    });
    OpenOn();
    for (const Bytes& answer : std::exchange(held, {})) // the start-up request's
        FromSynth(answer);
    window->PatchLibrary->bBackup->click();
    for (int i = 0; i < 3; ++i) {
        std::vector<Bytes> answers;
        answers.swap(held);
        for (const Bytes& answer : answers)
            if (answer.size() == 32)
                FromSynth(answer);
    }
    // An edit at the controller meanwhile is part of the patch given back.
    window->Session().Apply(PatchChange::Row(6, 41), ChangeSource::Controller);
    window->PatchLibrary->bCancel->click();
    EXPECT_FALSE(Library().Busy());
    EXPECT_EQ(Dump(synth.EditBuffer()), Shown());
    EXPECT_EQ(window->params[6].PlainValue(), 41);
    ASSERT_EQ(Listed().size(), 1);
    EXPECT_TRUE(Listed().front().endsWith(" partial")) << Listed().front().toStdString();
    EXPECT_EQ(Programs(Listed().front()).size(), 3);
    EXPECT_TRUE(window->PatchLibrary->bBackup->isEnabled());
}

// Either port towards the synthesizer gone during a backup stops it at once: what arrived
// is kept as a partial bank, so named and so listed, and the page says how much it holds.
TEST_F(PatchLibraryTest, ABackupStopsAsSoonAsASynthesizerPortIsLost) {
    OpenHoldingAnswers();
    for (const bool input : {true, false}) {
        SCOPED_TRACE(input ? "the input lost" : "the output lost");
        Library().bBackup->click();
        for (int program = 0; program < 3; ++program)
            AnswerHeld();
        if (input)
            midi.RemoveInputDevice("DW In");
        else
            midi.RemoveOutputDevice("DW Out");
        Settle();
        EXPECT_FALSE(Library().Busy());
        ASSERT_TRUE(WaitUntil("the bank listed", [&] { return Listed().size() == 1; }));
        const QString bank = Listed().front();
        EXPECT_TRUE(bank.endsWith(" partial")) << bank.toStdString();
        EXPECT_EQ(Programs(bank).size(), 3);
        EXPECT_EQ(ShownRows(), QStringList{bank + "  — 3 of 64 programs"});
        EXPECT_EQ(Status(), "The DW-6000's ports were lost: the backup stopped. 3 of 64 "
                            "programs backed up as \"" +
                                bank + "\".");

        if (input)
            midi.AddInputDevice("DW In");
        else
            midi.AddOutputDevice("DW Out");
        Settle();
        AnswerHeld(); // the request over the port opened again
        QFile::remove(LibraryFile(bank));
        ASSERT_TRUE(WaitUntil("the bank gone", [&] { return Listed().isEmpty(); }));
    }
}

// A backup that holds every program but whose file cannot take the bank's own name keeps
// its partial name, and says why rather than claiming the name.
TEST_F(PatchLibraryTest, ABackupWhoseFileCannotBeRenamedSaysSo) {
    OpenHoldingAnswers();
    Library().bBackup->click();
    AnswerHeld();
    ASSERT_TRUE(WaitUntil("the partial bank listed", [&] { return Listed().size() == 1; }));
    const QString partial = Listed().front();
    ASSERT_TRUE(partial.endsWith(" partial"));
    // A folder where the finished bank's file would go.
    const QString whole = partial.chopped(int(QStringLiteral(" partial").size()));
    ASSERT_TRUE(QDir().mkpath(LibraryFile(whole)));
    ASSERT_TRUE(WaitUntil(
        "the backup answered to its end",
        [&] {
            AnswerHeld();
            return !Library().Busy();
        },
        std::chrono::seconds(60)));
    ASSERT_TRUE(WaitUntil("the bank read", [&] { return Programs(partial).size() == 64; }));
    EXPECT_EQ(Listed(), QStringList{partial});
    EXPECT_TRUE(Status().startsWith("64 programs backed up as \"" + partial +
                                    "\". It could not be renamed \"" + whole + "\": "))
        << Status().toStdString();
}

// A backup or a bank write changes program; at its end the synthesizer is back on the
// program it played, then holds the edit, and the write dialog offers that program.
TEST_F(PatchLibraryTest, ABackupOrABankWriteEndsOnTheProgramPlayedBefore) {
    ConnectSynth();
    PutInLibrary("Mine", NumberedBank(64));
    OpenOn();
    FromSynth({0xC0, 22}); // the DW-6000 plays 37, chosen on its panel
    ASSERT_TRUE(Idle());
    window->Session().Apply(PatchChange::Row(6, 17), ChangeSource::Controller);
    const Bytes edited = Shown();
    for (QPushButton* button : {Library().bBackup, Library().bWriteBank}) {
        SCOPED_TRACE(button->text().toStdString());
        ChooseRow("Mine");
        dialogs.Clear();
        dialogs.answers = {DialogAnswer::Yes};
        button->click();
        ASSERT_TRUE(Idle());
        EXPECT_EQ(synth.CurrentProgram(), 22);
        EXPECT_EQ(Dump(synth.EditBuffer()), edited);
        dialogs.Clear();
        dialogs.choices = {std::nullopt};
        Library().bWritePatch->click();
        EXPECT_EQ(dialogs.choiceInitials, std::vector<int>{22});
    }
}

// The program ending in the middle (as on SIGTERM) keeps what arrived, whole files only.
TEST_F(PatchLibraryTest, ClosingDuringABackupKeepsAPartialBank) {
    synth.SelectProgram(63); // another sound than program 11's
    std::vector<Bytes> held;
    midi.Connect("DW Out", [&](const Bytes& bytes) {
        for (const Bytes& reply : synth.Receive(bytes.data(), bytes.size()))
            held.push_back(reply);
    });
    OpenOn();
    for (const Bytes& answer : std::exchange(held, {})) // the start-up request's
        FromSynth(answer);
    window->PatchLibrary->bBackup->click();
    for (int i = 0; i < 2; ++i) {
        const Bytes answer = held.back();
        held.clear();
        FromSynth(answer);
    }
    Close();
    const QStringList files = QDir(TPatchLibrary::Folder()).entryList(QDir::Files | QDir::Hidden);
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(files[0].endsWith(" partial.syx")) << files[0].toStdString();
    Bytes arrived = Dump(synth.Program(0));
    const Bytes second = Dump(synth.Program(1));
    arrived.insert(arrived.end(), second.begin(), second.end());
    EXPECT_EQ(LibraryBytes(files[0].chopped(4)), arrived);
}

TEST_F(PatchLibraryTest, WriteSaysWhatTheSynthesizerAnswered) {
    ConnectSynth();
    OpenOn();
    ASSERT_TRUE(ControllerGot(kParamCount));
    const Dw6000Patch before = synth.Program(10);

    // The synthesizer says it plays 23: the one dialog offers it first.
    midi.Inject("DW In", {0xC0, 10});
    midi.WaitDelivered("DW In");
    Settle();
    ASSERT_TRUE(ControllerGot(kParamCount));

    // Protected: refused, memory unchanged, said on the status line.
    synth.SetWriteProtected(true);
    dialogs.Clear();
    dialogs.choices = {10};
    window->PatchLibrary->bWritePatch->click();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(synth.Program(10), before);
    ASSERT_EQ(dialogs.shown.size(), 1u) << "one dialog, no confirmation box after it";
    EXPECT_EQ(dialogs.shown[0].kind, ShownKind::Choice);
    EXPECT_EQ(dialogs.choiceInitials, std::vector<int>{10});
    EXPECT_EQ(dialogs.shown[0].text, "Overwrite program 23 on the DW-6000 with the patch shown?");
    EXPECT_TRUE(Status().contains("memory is protected")) << Status().toStdString();
    EXPECT_TRUE(Status().contains("WRITE switch"));

    synth.SetWriteProtected(false);
    dialogs.Clear();
    dialogs.choices = {10};
    window->PatchLibrary->bWritePatch->click();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Dump(synth.Program(10)), Shown());
    EXPECT_EQ(Status(), "Program 23 written on the DW-6000.");
    EXPECT_EQ(dialogs.shown.size(), 1u);

    // Cancelled: nothing sent.
    midi.ClearSent("DW Out");
    dialogs.choices = {std::nullopt};
    window->PatchLibrary->bWritePatch->click();
    EXPECT_TRUE(midi.Sent("DW Out").empty());
}

TEST_F(PatchLibraryTest, WriteBankStopsAtTheFirstRefusal) {
    int writes = 0;
    midi.Connect("DW Out", [&](const Bytes& bytes) {
        if (bytes.size() == 7 && bytes[4] == 0x11 && ++writes == 5)
            synth.SetWriteProtected(true);
        for (const Bytes& reply : synth.Receive(bytes.data(), bytes.size()))
            midi.Inject("DW In", reply);
    });
    PutInLibrary("Mine", NumberedBank(64));
    OpenOn();
    ChooseRow("Mine 23");
    dialogs.Clear();
    dialogs.answers = {DialogAnswer::Yes};
    window->PatchLibrary->bWriteBank->click();
    ASSERT_TRUE(Idle());
    for (int p = 0; p < 4; ++p)
        EXPECT_EQ(synth.Program(p), Numbered(uint8_t(p)));
    EXPECT_NE(synth.Program(4), Numbered(4));
    ASSERT_EQ(dialogs.shown.size(), 1u) << "the bank's confirmation alone";
    EXPECT_TRUE(Status().contains("refused to write program 15")) << Status().toStdString();
    EXPECT_TRUE(Status().endsWith("Programs 11 to 14 were written."));
}

// A bank that lacks programs (three dumps, as programs 11 to 13) is written as far as it
// goes: the confirmation and the result name the programs it lacks, which keep their sound.
TEST_F(PatchLibraryTest, ABankLackingProgramsWritesThoseItHoldsAndNamesTheOthers) {
    ConnectSynth();
    PutInLibrary("Three", NumberedBank(3));
    OpenOn();
    const Dw6000Patch fourth = synth.Program(3);
    ChooseRow("Three");
    EXPECT_EQ(ShownRows(), QStringList{"Three  — 3 of 64 programs"});
    dialogs.Clear();
    dialogs.answers = {DialogAnswer::Yes};
    Library().bWriteBank->click();
    ASSERT_TRUE(Idle());
    for (int p = 0; p < 3; ++p)
        EXPECT_EQ(synth.Program(p), Numbered(uint8_t(p))) << p;
    EXPECT_EQ(synth.Program(3), fourth);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_TRUE(dialogs.shown[0].text.startsWith(
        "Overwrite 3 programs on the DW-6000 with the bank \"Three\"? It lacks 14, 15, "))
        << dialogs.shown[0].text.toStdString();
    EXPECT_TRUE(Status().startsWith("3 programs from 11 to 13 were written. The bank lacks 14, "
                                    "15, "))
        << Status().toStdString();
    EXPECT_TRUE(Status().contains("87, 88: those programs are as they were."));
}

// On a channel neither seen on the DW-6000 nor chosen, the backup and the bank write
// send nothing and ask for a program chosen on the DW-6000 first; the bank write is not
// even confirmed. Once the DW-6000 has sent a program change, they run.
TEST_F(PatchLibraryTest, BackupAndBankWriteOnAChannelNotKnownAskFirst) {
    ConnectSynth();
    PutInLibrary("Mine", NumberedBank(64));
    Remember("DW In", "DW Out", bcrIn, "BCR Out");
    Open();
    Settle();
    ChooseRow("Mine 23");
    midi.ClearSent("DW Out");
    dialogs.Clear();
    for (QPushButton* button : {Library().bBackup, Library().bWriteBank}) {
        Library().lStatus->clear();
        button->click();
        EXPECT_TRUE(Status().contains("which is not known yet: choose a program on the DW-6000"))
            << Status().toStdString();
        EXPECT_FALSE(Library().Busy());
    }
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_TRUE(SentTo("DW Out").empty());

    FromSynth({0xC0, 0x05});
    ASSERT_TRUE(Idle());
    dialogs.answers = {DialogAnswer::Yes};
    Library().bWriteBank->click();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(dialogs.shown.size(), 1u) << "the bank's confirmation";
    for (int p = 0; p < 64; ++p)
        EXPECT_EQ(synth.Program(p), Numbered(uint8_t(p))) << p;
}

TEST_F(PatchLibraryTest, BackupAndWriteNeedBothSynthesizerPorts) {
    OpenOn("None");
    for (QPushButton* button : {Library().bBackup, Library().bWritePatch}) {
        Library().lStatus->clear();
        dialogs.choices = {0};
        button->click();
        EXPECT_TRUE(Status().contains("needs both the input from and the output to the DW6000"))
            << Status().toStdString();
    }
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_FALSE(Library().Busy());
}

} // namespace
