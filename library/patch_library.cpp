/*
 * Keeps a folder of DW-6000 SysEx files as a patch library, shown in a tree view through
 * TLibraryModel, and drives the synthesizer sequences that read or write its programs. The folder
 * is listed by `index` in time slices (Refill, ReadSlice, Show), again whenever the watcher
 * reports a change, and each rebuild of the model keeps the open banks and the chosen row.
 * Choosing a row auditions its patch into the session, while rows the code chooses itself are
 * chosen with the selection's signals blocked. Backup, WritePatch and WriteBank each fill one of
 * `backup` or `write` and run it on `parts.link`; SetBusy locks the controls until AfterStep sees
 * it end and BackupEnded or WriteEnded reports. Every message goes through Say, which replaces the
 * one before.
 */
#include "library/patch_library.h"

#include "library/library_list.h"
#include "midi/midi_input.h"
#include "platform/shell/dialogs.h"
#include "session/patch_browse.h"
#include "session/patch_session.h"
#include "synth/synth_link.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QTreeView>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>

namespace {

// Both cases of the extension are offered, as a case-sensitive file system tells "*.syx" from
// "*.SYX".
const QString kSyxFilter = QStringLiteral("SysEx files (*.syx *.SYX);;All files (*)");

// Import refuses a file larger than this, and ReadEntry reads no more than this many bytes of a
// library file.
constexpr qint64 kMaxImportBytes = qint64(kMaxSyxFileBytes);

// The longest the library's reading holds the event loop at a time.
constexpr auto kReadSlice = std::chrono::milliseconds(20);

// Wraps a name in double quotes for the status messages.
QString Quoted(const QString& name) {
    return QStringLiteral("\"") + name + QStringLiteral("\"");
}

// The count comes first and only exactly one takes the singular: (1, "patch", "patches") gives "1
// patch", while 0 and 3 give "0 patches" and "3 patches".
QString Plural(qsizetype count, const char* one, const char* many) {
    return QString::number(count) + QLatin1Char(' ') + QLatin1String(count == 1 ? one : many);
}

QString ProgramText(int program) {
    return QString::fromStdString(ProgramNumber(program));
}

// Copies the dump's bytes into a vector, the form WriteWhole and SaveDump take.
std::vector<uint8_t> BytesOf(const Dw6000Dump& dump) {
    return {dump.begin(), dump.end()};
}

// Writes a file whole: to a temporary file that is then renamed, so a crash never leaves
// half a file. Empty when done, else the message for the user.
QString WriteWhole(const QString& path, const std::vector<uint8_t>& bytes) {
    // The steps run in turn and stop at the first that fails, so commit is reached only when every
    // byte was written; the error text is then that of the failing step.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) &&
        file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())) ==
            qint64(bytes.size()) &&
        file.commit())
        return {};
    return QStringLiteral("Cannot write ") + path + QStringLiteral(": ") + file.errorString();
}

// Renames a file, replacing one of the new name. Empty when done, else why not.
QString Renamed(const QString& from, const QString& to) {
    // The C library's rename is used because QFile::rename will not replace a file that already
    // exists, and BackupEnded needs the whole bank to take the place of its partial file. errno is
    // read at once, before any other call can change it.
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return {};
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Joins the programs' texts with commas, as in "11, 12, 27".
QString ProgramList(const std::vector<int>& programs) {
    QStringList texts;
    for (const int program : programs)
        texts.append(QString::fromStdString(ProgramNumber(program)));
    return texts.join(QStringLiteral(", "));
}

// A view of the array's bytes, not a copy: it holds only while the array lives, which for a
// temporary such as file.readAll() is the end of the full expression it is passed in.
std::span<const uint8_t> BytesOf(const QByteArray& bytes) {
    return {reinterpret_cast<const uint8_t*>(bytes.constData()), std::size_t(bytes.size())};
}

} // namespace

// The page is the parent, so the library goes with the page. The controls must exist before the
// first Refill, whose Show fills the model; a folder that does not exist yet is watched only from
// EnsureFolder on.
TPatchLibrary::TPatchLibrary(const Parts& parts_, Dialogs& dialogs_)
    : QObject(&parts_.page), parts(parts_), dialogs(dialogs_) {
    CreateControls();
    ConnectGuarded(dialogs, &watcher, &QFileSystemWatcher::directoryChanged, this,
                   [this] { Refill(); });
    if (QFileInfo(Folder()).isDir())
        watcher.addPath(Folder());
    Refill();
}

// Follows the XDG base directory rule: with XDG_DATA_HOME unset and the home "/home/u", the
// library is "/home/u/.local/share/quorvin/library".
QString TPatchLibrary::Folder() {
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (data.isEmpty())
        data = QDir::homePath() + QStringLiteral("/.local/share");
    return data + QStringLiteral("/quorvin/library");
}

void TPatchLibrary::CreateControls() {
    QWidget* page = &parts.page;
    // Everything stays within the page's 199 pixels: two columns of 95 or one of 193. The
    // list takes the height the controls below it leave.
    eFilter = new QLineEdit(page);
    eFilter->setObjectName(QStringLiteral("eFilter"));
    eFilter->setAccessibleName(QStringLiteral("Filter the library"));
    eFilter->setPlaceholderText(QStringLiteral("Filter"));
    eFilter->setClearButtonEnabled(true);
    eFilter->setGeometry(3, 8, 193, 21);
    QTreeView* list = &parts.list;
    // The rename waits for the editor to close: it lists the folder again, which takes the
    // edited row away.
    model = new TLibraryModel(this, [this](const QString& from, const QString& to) {
        QMetaObject::invokeMethod(this, Guarded(dialogs, [this, from, to] { Rename(from, to); }),
                                  Qt::QueuedConnection);
    });
    list->setModel(model);
    list->setHeaderHidden(true);
    list->setUniformRowHeights(true);
    list->setIndentation(12);
    list->setGeometry(3, 33, 193, 278);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setAccessibleName(QStringLiteral("Patch library"));
    // A name too long for the list loses its end, as names are read from their start; its
    // tip shows it whole.
    list->setTextElideMode(Qt::ElideRight);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A double click or the platform's edit key opens a row's name for editing; the model's
    // callback then does the rename.
    list->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    // A single-shot timer of zero interval fires on the event loop's next turn; ReadSlice starts
    // it again for each slice still to read.
    reading.setSingleShot(true);
    reading.setInterval(0);
    ConnectGuarded(dialogs, &reading, &QTimer::timeout, this, [this] { ReadSlice(); });
    // The list's keys pass through eventFilter first, for Delete and the undo of a deletion.
    list->installEventFilter(this);
    parts.patchName.setGeometry(3, 316, 193, 21);
    parts.patchName.setAccessibleName(QStringLiteral("Patch name"));
    parts.savePatch.setGeometry(3, 341, 95, 25);

    // Every button is 25 pixels high; only the place and the width differ.
    auto newButton = [&](const char* name, const QString& text, int left, int top, int width) {
        auto* button = new QPushButton(text, page);
        button->setObjectName(QString::fromLatin1(name));
        button->setGeometry(left, top, width, 25);
        return button;
    };
    // A caption too long for half the page's width has the whole of it.
    bImport = newButton("bImport", QStringLiteral("Import…"), 101, 341, 95);
    bExport = newButton("bExport", QStringLiteral("Export…"), 3, 369, 95);
    bWriteBank = newButton("bWriteBank", QStringLiteral("Write Bank…"), 101, 369, 95);
    bWritePatch = newButton("bWritePatch", QStringLiteral("Write Patch To…"), 3, 397, 193);
    bMorphTarget = newButton("bMorphTarget", QStringLiteral("Morph Target"), 3, 425, 95);
    bMorphTarget->setToolTip(QStringLiteral("Travel from your edit to the chosen patch with the "
                                            "slider on the Edit page or the controller's "
                                            "bottom right encoder"));
    bBackup = newButton("bBackup", QStringLiteral("Get All 64 Programs"), 3, 453, 193);
    pbProgress = new QProgressBar(page);
    pbProgress->setObjectName(QStringLiteral("pbProgress"));
    pbProgress->setAccessibleName(QStringLiteral("Progress"));
    pbProgress->setGeometry(3, 487, 124, 12);
    pbProgress->setTextVisible(false);
    // The range suits the backup; Progress sets it again for each sequence.
    pbProgress->setRange(0, kProgramCount);
    pbProgress->setValue(0);
    bCancel = newButton("bCancel", QStringLiteral("Cancel"), 131, 481, 65);
    // Cancel is enabled only while a sequence runs (SetBusy).
    bCancel->setEnabled(false);
    bUndoDelete = newButton("bUndoDelete", QStringLiteral("Undo Delete"), 101, 425, 95);
    bUndoDelete->setToolTip(QStringLiteral("Bring back the patches deleted last (Ctrl+Z in the "
                                           "list right after the deletion)"));
    // Enabled once a deletion leaves a step in the trash.
    bUndoDelete->setEnabled(false);
    // The rest of the page is the status's. A message longer than it scrolls, and a word
    // wider than it (a file's path) breaks where it must, so every message reads whole.
    lStatus = new QPlainTextEdit(page);
    lStatus->setObjectName(QStringLiteral("lStatus"));
    lStatus->setAccessibleName(QStringLiteral("Library status"));
    lStatus->setGeometry(3, 509, 193, 130);
    lStatus->setReadOnly(true);
    lStatus->setFrameShape(QFrame::NoFrame);
    lStatus->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    lStatus->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lStatus->document()->setDocumentMargin(0);
    // White on the black page, as the page's own text.
    QPalette colours = lStatus->palette();
    // The status takes the page's window colours, so its box does not show.
    colours.setColor(QPalette::Base, page->palette().color(QPalette::Window));
    colours.setColor(QPalette::Text, page->palette().color(QPalette::WindowText));
    lStatus->setPalette(colours);

    // Each button's click calls its member function through Guarded; the pointer to member is
    // captured by value, one lambda per button.
    const auto on = [this](QPushButton* button, void (TPatchLibrary::*operation)()) {
        ConnectGuarded(dialogs, button, &QPushButton::clicked, this,
                       [this, operation] { (this->*operation)(); });
    };
    on(bImport, &TPatchLibrary::Import);
    on(bExport, &TPatchLibrary::Export);
    on(bWriteBank, &TPatchLibrary::WriteBank);
    on(bWritePatch, &TPatchLibrary::WritePatch);
    on(bBackup, &TPatchLibrary::Backup);
    on(bCancel, &TPatchLibrary::Cancel);
    on(bUndoDelete, &TPatchLibrary::UndoDelete);
    on(bMorphTarget, &TPatchLibrary::MarkMorphTarget);
    ConnectGuarded(dialogs, &parts.patchName, &QLineEdit::returnPressed, this, [this] { Save(); });
    // The list is rebuilt on every change of the filter's text, keystroke by keystroke.
    ConnectGuarded(dialogs, eFilter, &QLineEdit::textChanged, this, [this] { ApplyFilter(); });
    // The mouse and the arrow keys both move the current row.
    ConnectGuarded(dialogs, list->selectionModel(), &QItemSelectionModel::currentChanged, this,
                   [this](const QModelIndex& current) {
                       // A move of the current row by the user ends the time in which Ctrl+Z in
                       // the list undoes the last deletion. Rows chosen by the code (Choose,
                       // Rebuild) block this signal, so a deletion's own refill leaves that time
                       // open.
                       deletionIsLast = false;
                       Play(current);
                   });
}

// An empty entry stands for a row with no patch. Only when an entry is set is EntryOf
// dereferenced, as the && stops before it otherwise.
void TPatchLibrary::Play(const QModelIndex& at) {
    const LibraryRef ref = model->RefOf(at);
    // A bank is opened, not heard: its programs are.
    if (!ref.entry.isEmpty() && !(model->EntryOf(at)->bank && ref.program < 0))
        Audition(ref);
}

// The text replaces the status whole; an empty text clears it.
void TPatchLibrary::Say(const QString& text) {
    lStatus->setPlainText(text);
}

// Choosing a row the program put there is no choice of the user's: nothing is auditioned.
void TPatchLibrary::Choose(const LibraryRef& ref) {
    // A row that is not shown, filtered out or gone, leaves the current row as it was.
    const QModelIndex at = model->IndexOf(ref);
    if (!at.isValid())
        return;
    // While the blocker lives, currentChanged is not sent: Play does not run and deletionIsLast is
    // kept.
    const QSignalBlocker quiet(parts.list.selectionModel());
    parts.list.setCurrentIndex(at);
    parts.list.scrollTo(at);
    // The view heard nothing of the new current row: it is drawn anew.
    parts.list.viewport()->update();
}

// Rows come back in list order, whatever order they were chosen in: by their top-level row, a bank
// before its programs (a top-level row counts as -1 against its children's rows). With a patch at
// row 0 and both bank row 1 and its program row 2 chosen, the order is the patch, the bank, then
// its program. Export depends on the bank coming before its programs.
std::vector<LibraryRef> TPatchLibrary::ChosenRows() const {
    QModelIndexList chosen = parts.list.selectionModel()->selectedIndexes();
    std::sort(chosen.begin(), chosen.end(), [](const QModelIndex& a, const QModelIndex& b) {
        const QModelIndex topA = a.parent().isValid() ? a.parent() : a;
        const QModelIndex topB = b.parent().isValid() ? b.parent() : b;
        if (topA.row() != topB.row())
            return topA.row() < topB.row();
        return (a.parent().isValid() ? a.row() : -1) < (b.parent().isValid() ? b.row() : -1);
    });
    std::vector<LibraryRef> refs;
    for (const QModelIndex& at : chosen)
        refs.push_back(model->RefOf(at));
    return refs;
}

bool TPatchLibrary::eventFilter(QObject* watched, QEvent* event) {
    // The kind first: while the window is being destroyed its list still sends events
    // here, and the window must not be touched then.
    if ((event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) ||
        watched != &parts.list)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Ctrl+Z undoes a deletion only while the deletion is the last thing done in the list and the
    // trash holds a step; otherwise it goes on to the window's own undo.
    const bool undo = key->matches(QKeySequence::Undo) && deletionIsLast && trash.CanUndo();
    // Only a bare Delete deletes; with any modifier the key goes to the list.
    const bool remove = key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier;
    if (!undo && !remove)
        return false;
    // Taking the override keeps the window's Ctrl+Z (the patch's undo) from firing; the key
    // then comes to the list as a key press.
    if (event->type() == QEvent::ShortcutOverride) {
        // The override is taken and not passed on; the key press that follows comes back through
        // this filter and acts below.
        event->accept();
        return true;
    }
    // The lambda is called at once, so capturing `undo` by reference is enough.
    Guarded(dialogs, [&] { undo ? UndoDelete() : DeleteChosen(); })();
    return true;
}

// The patch's name becomes a file name through PatchFileName, placed in the library folder.
QString TPatchLibrary::FileOf(const QString& name) const {
    return QDir(Folder()).filePath(QString::fromStdString(PatchFileName(name.toStdString())));
}

// The first slice is read at once, so what the page itself changed shows when it is done;
// a folder that changed more waits for the event loop's turns in between.
void TPatchLibrary::Refill() {
    // index.List() is called first so that it always runs; written the other way round, a pending
    // Show would skip the listing. A change found earlier and not yet shown stays pending.
    unshown = index.List() || unshown;
    ReadSlice();
}

void TPatchLibrary::ReadSlice() {
    // ReadFor returns false when the slice's time ran out with reading left; the timer brings the
    // next slice on the event loop's next turn.
    if (!index.ReadFor(kReadSlice)) {
        reading.start();
        return;
    }
    // exchange clears the flag as it reads it, so a slice finishing an unchanged listing does not
    // rebuild the model again.
    if (std::exchange(unshown, false))
        Show();
}

// The model takes the entries read, through Rebuild so that open banks and the chosen row survive.
void TPatchLibrary::Show() {
    Rebuild([this] { model->Fill(index.Entries()); });
}

void TPatchLibrary::ApplyFilter() {
    Rebuild([this] { model->SetFilter(eFilter->text().toStdString()); });
}

// The banks the user opened stay open and the row chosen stays chosen, where they are
// still shown; banks shown for programs of theirs that the filter lets through open.
// Rebuilding is no choice of the user's: nothing is auditioned meanwhile.
void TPatchLibrary::Rebuild(const std::function<void()>& change) {
    QTreeView* list = &parts.list;
    // The current row is kept as a reference, not an index: the change below makes the old indexes
    // invalid.
    const LibraryRef current = model->RefOf(list->currentIndex());
    // Banks the filter opened are left out of the user's, so a filter cleared later closes them
    // again.
    const QModelIndexList openedByFilter = model->OpenedByFilter();
    QStringList opened;
    for (int row = 0; row < model->rowCount(); ++row)
        if (list->isExpanded(model->index(row, 0)) &&
            !openedByFilter.contains(model->index(row, 0)))
            opened.append(model->RefOf(model->index(row, 0)).entry);
    // The blocker spans the change, the expansion and Choose: the model's reset moves the current
    // row, and without it that move would audition a patch.
    const QSignalBlocker quiet(list->selectionModel());
    change();
    // Banks are found again by name in the new model.
    for (const QString& name : opened)
        list->expand(model->IndexOf({name}));
    for (const QModelIndex& bank : model->OpenedByFilter())
        list->expand(bank);
    Choose(current);
}

void TPatchLibrary::Rename(const QString& from, const QString& typed) {
    // Spaces around the typed name are dropped. An unchanged name, or a sequence running, leaves
    // the file as it is, and the list shows the old name again.
    const QString to = typed.trimmed();
    if (to == from || Busy())
        return;
    if (const NameFault fault = CheckPatchName(to.toStdString()); fault != NameFault::None) {
        Say(QString::fromStdString(NameFaultText(fault)) + QStringLiteral(" \"") + from +
            QStringLiteral("\" keeps its name."));
        return;
    }
    const QString target = FileOf(to);
    // Only the same file under another case of its name may stand where the new name goes.
    if (QFileInfo::exists(target) && to.compare(from, Qt::CaseInsensitive) != 0) {
        Say(QStringLiteral("A patch named ") + Quoted(to) +
            QStringLiteral(" is in the library already: ") + Quoted(from) +
            QStringLiteral(" keeps its name."));
        return;
    }
    QFile file(FileOf(from));
    if (!file.rename(target)) {
        Say(QStringLiteral("Cannot rename ") + Quoted(from) + QStringLiteral(": ") +
            file.errorString());
        // The folder is read again after a failure, so the list shows the files as they are.
        Refill();
        return;
    }
    // After a rename, Ctrl+Z in the list no longer undoes the earlier deletion.
    deletionIsLast = false;
    Refill();
    // The renamed row is chosen without auditioning it.
    Choose({to});
    Say(QStringLiteral("Renamed ") + Quoted(from) + QStringLiteral(" to ") + Quoted(to) +
        QStringLiteral("."));
}

void TPatchLibrary::DeleteChosen() {
    if (Busy())
        return;
    // Only whole entries are deleted, a patch or a bank; a program of a bank is one of its file's
    // parts and is passed over.
    const std::vector<LibraryRef> chosen = ChosenRows();
    QStringList names;
    for (const LibraryRef& ref : chosen)
        if (ref.program < 0)
            names.append(ref.entry);
    // Nothing chosen says nothing; only programs chosen explains why nothing went.
    if (names.isEmpty()) {
        if (!chosen.empty())
            Say(QStringLiteral("A program of a bank goes only with its bank: choose the bank to "
                               "delete it."));
        return;
    }
    QStringList paths;
    for (const QString& name : names)
        paths.append(FileOf(name));
    // The step count before and after tells whether this deletion left a step to undo; only then
    // does Ctrl+Z in the list undo it.
    const std::size_t stepsBefore = trash.Steps();
    const QString failed = trash.Delete(paths);
    Refill();
    deletionIsLast = trash.Steps() > stepsBefore;
    bUndoDelete->setEnabled(trash.CanUndo());
    if (!failed.isEmpty()) {
        Say(failed);
        return;
    }
    // One patch is named, as in "\"Pad\" moved to the trash. Undo Delete brings it back."; three
    // read "3 patches moved to the trash. Undo Delete brings them back."
    Say((names.size() == 1 ? Quoted(names.front()) : Plural(names.size(), "patch", "patches")) +
        QStringLiteral(" moved to the trash. Undo Delete brings ") +
        QLatin1String(names.size() == 1 ? "it" : "them") + QStringLiteral(" back."));
}

void TPatchLibrary::UndoDelete() {
    if (Busy() || !trash.CanUndo())
        return;
    QString failed;
    // `back` holds the paths the files came back to, which may be "<name> (restored)" names;
    // `failed` names those that stay in the trash.
    const QStringList back = trash.Undo(failed);
    deletionIsLast = false;
    bUndoDelete->setEnabled(trash.CanUndo());
    Refill();
    QStringList names;
    // Only paths whose file name reads as a patch's are named in the message.
    for (const QString& path : back)
        if (const auto name = PatchNameOfFile(QFileInfo(path).fileName().toStdString()))
            names.append(Quoted(QString::fromStdString(*name)));
    // The first file that came back is chosen, without auditioning it.
    if (!names.isEmpty())
        Choose({QFileInfo(back.front()).completeBaseName()});
    QString text = names.isEmpty() ? QString()
                                   : QStringLiteral("Brought back ") +
                                         names.join(QStringLiteral(", ")) + QStringLiteral(".");
    if (!failed.isEmpty())
        text += (text.isEmpty() ? QString() : QStringLiteral(" ")) + failed;
    // With nothing brought back and nothing failed, the text is empty and clears the status.
    Say(text);
}

bool TPatchLibrary::EnsureFolder() {
    const QString folder = Folder();
    // mkpath succeeds also when the folder exists already.
    if (!QDir().mkpath(folder)) {
        Say(QStringLiteral("Cannot make the library folder ") + folder);
        return false;
    }
    // The folder is watched from the moment it exists, once: the constructor watched it only if it
    // existed then.
    if (!watcher.directories().contains(folder))
        watcher.addPath(folder);
    return true;
}

bool TPatchLibrary::SaveDump(const QString& name, const std::vector<uint8_t>& bytes) {
    // True only when the file was written whole; the failure is said.
    const QString failed = WriteWhole(FileOf(name), bytes);
    if (!failed.isEmpty())
        Say(failed);
    return failed.isEmpty();
}

std::optional<LibraryEntry> TPatchLibrary::ReadEntry(const QString& name) {
    QFile file(FileOf(name));
    // A file that cannot be opened is said, and the folder is read again so the list shows what is
    // there.
    if (!file.open(QIODevice::ReadOnly)) {
        Say(QStringLiteral("The patch ") + Quoted(name) + QStringLiteral(" cannot be read: ") +
            file.errorString());
        Refill();
        return std::nullopt;
    }
    // At most kMaxImportBytes are read, and EntryOfFile turns the name and bytes into an entry.
    return EntryOfFile(name.toStdString(), BytesOf(file.read(kMaxImportBytes)));
}

// The file is read again on each call, so what is loaded is what is on disk now.
std::optional<Dw6000Dump> TPatchLibrary::ReadPatch(const LibraryRef& ref) {
    const std::optional<LibraryEntry> entry = ReadEntry(ref.entry);
    if (!entry)
        return std::nullopt;
    // A whole entry that is not a bank gives its first dump. A program of a bank gives the dump
    // with that program number.
    if (ref.program < 0 && !entry->bank && !entry->programs.empty())
        return entry->programs.front().dump;
    for (const BankProgram& program : entry->programs)
        if (ref.program >= 0 && program.program == ref.program)
            return program.dump;
    // Anything else is said: a whole entry, a bank's own row included, as holding no whole patch,
    // and a program as no longer in its bank. The list is read again since it no longer matches
    // the file.
    Say(ref.program < 0 ? QStringLiteral("The file of the patch ") + Quoted(ref.entry) +
                              QStringLiteral(" holds no whole DW-6000 patch.")
                        : QStringLiteral("The bank ") + Quoted(ref.entry) +
                              QStringLiteral(" holds no program ") + ProgramText(ref.program) +
                              QStringLiteral(" any more."));
    Refill();
    return std::nullopt;
}

void TPatchLibrary::Save() {
    // The name comes from the patch name field, trimmed, and must pass CheckPatchName before
    // anything is written.
    const QString name = parts.patchName.text().trimmed();
    if (const NameFault fault = CheckPatchName(name.toStdString()); fault != NameFault::None) {
        Say(QString::fromStdString(NameFaultText(fault)));
        return;
    }
    if (!EnsureFolder())
        return;
    // An existing file of that name is replaced only after the user says yes.
    if (QFileInfo::exists(FileOf(name)) &&
        dialogs.MessageDlg(QStringLiteral("A patch named ") + Quoted(name) +
                               QStringLiteral(" is in the library already. Replace it?"),
                           DialogType::Warning, DialogButtons::YesNo) != DialogAnswer::Yes)
        return;
    // The session's whole patch is written as one dump.
    if (!SaveDump(name, BytesOf(MakeDump(parts.session.Whole()))))
        return;
    Refill();
    // The saved patch is chosen in the list, without auditioning it.
    Choose({name});
}

void TPatchLibrary::Audition(const LibraryRef& ref) {
    // No patch is auditioned while a sequence runs, so its loads are not disturbed.
    if (Busy())
        return;
    if (const std::optional<Dw6000Dump> dump = ReadPatch(ref))
        LoadPatch(*dump);
}

void TPatchLibrary::LoadPatch(const Dw6000Dump& dump) {
    // The warning is said once while no output is open; an open output resets it, so an output
    // lost later warns once again.
    if (parts.link.Open()) {
        warnedNoOutput = false;
    } else if (!warnedNoOutput) {
        warnedNoOutput = true;
        Say(QStringLiteral("No Midi output device selected for the DW6000: the "
                           "patch is shown but the synthesizer does not hear it."));
    }
    // The session takes the patch whether the synthesizer heard it or not.
    parts.session.Apply(PatchChange::Whole(PatchOfDump(dump)), ChangeSource::Library);
}

void TPatchLibrary::MarkMorphTarget() {
    const LibraryRef ref = model->RefOf(parts.list.currentIndex());
    // The same rule as Play: a bank's own row has no single sound to morph to.
    if (ref.entry.isEmpty() ||
        (model->EntryOf(parts.list.currentIndex())->bank && ref.program < 0)) {
        Say(QStringLiteral("Choose a patch or a bank's program to morph to."));
        return;
    }
    if (const std::optional<Dw6000Dump> dump = ReadPatch(ref)) {
        // A bank's program is named with its bank, as the bank's name, a space, then ProgramText
        // of the program.
        const QString name = ref.program < 0
                                 ? ref.entry
                                 : ref.entry + QStringLiteral(" ") + ProgramText(ref.program);
        emit MorphTargetMarked(PatchOfDump(*dump), name);
        Say(QStringLiteral("Morph target: ") + Quoted(name) + QStringLiteral("."));
    }
}

// Steps through the patches shown, forward or back by the sign of direction, and hands the new one
// to the caller instead of auditioning it. A sequence running gives nothing.
std::optional<TPatchLibrary::Stepped> TPatchLibrary::StepChosen(int direction) {
    if (Busy())
        return std::nullopt;
    const std::vector<LibraryRef> shown = model->ShownPatches();
    const LibraryRef chosen = model->RefOf(parts.list.currentIndex());
    std::optional<std::size_t> from;
    // A chosen patch or program starts the step from its own place.
    if (const auto at = std::find(shown.begin(), shown.end(), chosen); at != shown.end()) {
        from = std::size_t(at - shown.begin());
    } else if (!chosen.entry.isEmpty()) {
        const auto first = std::find_if(shown.begin(), shown.end(), [&](const LibraryRef& ref) {
            return ref.entry == chosen.entry;
        });
        const std::size_t program = std::size_t(first - shown.begin());
        if (direction < 0)
            from = program;
        else if (program > 0)
            from = program - 1;
    }
    const std::optional<std::size_t> place = BrowsePlace(from, shown.size(), direction);
    if (!place)
        return std::nullopt;
    // The place is 0-based, and the count given back is 1-based: the third of ten patches gives 3
    // and 10.
    const LibraryRef& ref = shown[*place];
    const std::optional<Dw6000Dump> dump = ReadPatch(ref);
    if (!dump)
        return std::nullopt;
    // The row is chosen without an audition: the caller takes the patch from the result.
    Choose(ref);
    return Stepped{ref.program < 0 ? ref.entry : ProgramText(ref.program),
                   ref.program < 0 ? QString() : ref.entry, int(*place) + 1, int(shown.size()),
                   PatchOfDump(*dump)};
}

void TPatchLibrary::Import() {
    const QString path = dialogs.OpenFileName(QStringLiteral("Import SysEx file"), kSyxFilter);
    if (path.isEmpty())
        return;
    // Export offers this folder next.
    fileFolder = QFileInfo(path).absolutePath();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Say(QStringLiteral("Cannot open ") + path + QStringLiteral(": ") + file.errorString());
        return;
    }
    // The file's size is checked before reading, so a huge file is never read into memory.
    if (file.size() > kMaxImportBytes) {
        Say(path + QStringLiteral(" is too large to be a file of patches."));
        return;
    }
    const SyxBank read = ReadSyxBank(BytesOf(file.readAll()));
    // Plural reads "0 messages skipped" when none were.
    const QString skipped =
        Plural(read.skipped, "message", "messages") + QStringLiteral(" skipped");
    if (read.programs.empty()) {
        Say(path + QStringLiteral(" holds no DW-6000 patch (") + skipped + QStringLiteral(")."));
        return;
    }
    // ImportedFiles turns the file's base name and the programs read into the library files to
    // write.
    const std::vector<ImportedFile> files =
        ImportedFiles(QFileInfo(path).completeBaseName().toStdString(), read);
    if (const NameFault fault = CheckPatchName(files.back().name); fault != NameFault::None) {
        Say(QString::fromStdString(NameFaultText(fault)));
        return;
    }
    if (!EnsureFolder())
        return;
    // Counts the files that already exist, to ask once before any is replaced.
    const auto replaced = std::count_if(files.begin(), files.end(), [&](const ImportedFile& f) {
        return QFileInfo::exists(FileOf(QString::fromStdString(f.name)));
    });
    if (replaced > 0 &&
        dialogs.MessageDlg(Plural(replaced, "entry", "entries") +
                               QStringLiteral(" of these names are in the library already. "
                                              "Replace them?"),
                           DialogType::Warning, DialogButtons::YesNo) != DialogAnswer::Yes)
        return;
    // Files are written in turn and the first failure stops the import; the files written before
    // it stay.
    for (const ImportedFile& imported : files)
        if (!SaveDump(QString::fromStdString(imported.name), imported.bytes))
            return;
    // The new files are listed; the first is chosen and heard.
    Refill();
    const LibraryRef first{QString::fromStdString(files.front().name)};
    Choose(first);
    // Heard as a click on it would be: the list and the sound agree.
    Play(model->IndexOf(first));
    Say(Plural(qsizetype(read.programs.size()), "patch", "patches") +
        QStringLiteral(" imported, ") + skipped);
}

void TPatchLibrary::Export() {
    // A bank chosen alone goes as a bank, each program with its program change and write
    // request; anything else as its dumps back to back, nothing chosen as the whole library.
    std::vector<LibraryRef> refs = ChosenRows();
    // Bank form only for a bank row chosen on its own; a bank chosen with other rows goes as
    // dumps.
    const bool bank = refs.size() == 1 && refs.front().program < 0 &&
                      model->EntryOf(model->IndexOf(refs.front()))->bank;
    // Nothing chosen exports every entry of the library.
    if (refs.empty())
        for (const QString& name : model->EntryNames())
            refs.push_back({name});
    if (refs.empty()) {
        Say(QStringLiteral("The library holds no patch to export."));
        return;
    }
    // Offered in the folder last used for a file, or else the library's.
    const QString path = dialogs.SaveFileName(
        QStringLiteral("Export SysEx file"),
        QDir(fileFolder.isEmpty() ? Folder() : fileFolder)
            .filePath((refs.size() == 1 ? model->IndexOf(refs.front()).data(Qt::UserRole).toString()
                                        : QStringLiteral("patches")) +
                      QStringLiteral(".syx")),
        kSyxFilter);
    if (path.isEmpty())
        return;
    fileFolder = QFileInfo(path).absolutePath();
    SyxBank out;
    QStringList entries; // whole entries chosen: their programs go, not again one by one
    // A program whose bank was already taken whole is passed over; ChosenRows puts a bank before
    // its programs, so the bank is always met first.
    for (const LibraryRef& ref : refs) {
        if (ref.program >= 0 && entries.contains(ref.entry))
            continue;
        const std::optional<LibraryEntry> entry = ReadEntry(ref.entry);
        // A file that cannot be read ends the export with nothing written; ReadEntry and ReadPatch
        // have said why.
        if (!entry)
            return;
        // A bank taken whole brings all its programs with their numbers.
        if (ref.program < 0 && entry->bank) {
            entries.append(ref.entry);
            out.programs.insert(out.programs.end(), entry->programs.begin(), entry->programs.end());
        } else if (const std::optional<Dw6000Dump> dump = ReadPatch(ref)) {
            // A single patch, or one program of a bank, goes with its program number; a whole
            // patch's is -1.
            out.programs.push_back({ref.program, *dump});
        } else {
            return;
        }
    }
    // A lone bank is written as a bank, with a program change and write request for each program;
    // anything else as dumps back to back.
    out.form = bank ? BankForm::Written : BankForm::Dumps;
    if (const QString failed = WriteWhole(path, WriteSyxBank(out)); !failed.isEmpty()) {
        Say(failed);
        return;
    }
    Say((bank ? QStringLiteral("The bank ") + Quoted(refs.front().entry) + QStringLiteral(" (") +
                    Plural(qsizetype(out.programs.size()), "program", "programs") +
                    QStringLiteral(")")
              : Plural(qsizetype(out.programs.size()), "patch", "patches")) +
        QStringLiteral(" exported to ") + path);
}

bool TPatchLibrary::SynthPortsOpen(const QString& what) {
    // Both ways must be open: the output through the link and the input port.
    if (parts.link.Open() && parts.synthIn.PortState() == misOpen)
        return true;
    Say(what + QStringLiteral(" needs both the input from and the output to the "
                              "DW6000: choose them on the \"Midi\" page."));
    return false;
}

bool TPatchLibrary::ChannelConfirmed(const QString& what) {
    // The message tells the user how the DW-6000's channel becomes known.
    if (parts.channelConfirmed())
        return true;
    Say(what + QStringLiteral(" changes program on the DW-6000's MIDI channel, which is not "
                              "known yet: choose a program on the DW-6000 (it then sends its "
                              "channel), or choose the channel on the \"Midi\" page, and "
                              "start again."));
    return false;
}

void TPatchLibrary::Backup() {
    // The checks run in this order and stop at the first that fails; each says why, except Busy,
    // whose controls are disabled anyway.
    if (Busy() || !SynthPortsOpen(QStringLiteral("The backup")) ||
        !ChannelConfirmed(QStringLiteral("The backup")) || !EnsureFolder())
        return;
    const std::time_t now = std::time(nullptr);
    // The start time names the backup's files.
    localtime_r(&now, &backupStarted);
    // A backup never replaces another of the same minute, finished or not.
    backupTake = 1;
    // The take counts up past every take of the same minute with a whole or a partial file: with
    // take 1 there, the backup is take 2.
    while (QFileInfo::exists(BackupFile(false)) || QFileInfo::exists(BackupFile(true)))
        ++backupTake;
    // The counters and flags of a backup before are reset.
    kept = 0;
    keepFailed.clear();
    portsLost = false;
    // The program played now, which SequenceEnded returns to.
    programBefore = parts.link.Program();
    const HeldPatch& held = parts.link.Held();
    // The held patch's bytes go with the backup only when every one of them is known.
    backup.emplace(parts.link.Address(),
                   held.AllKnown() ? std::optional(held.bytes) : std::nullopt);
    Say(QStringLiteral("Getting the 64 programs…"));
    SetBusy(true);
    Progress(0, kProgramCount);
    Run(*backup);
}

void TPatchLibrary::WritePatch() {
    if (Busy() || !SynthPortsOpen(QStringLiteral("Writing")))
        return;
    QStringList programs;
    for (int program = 0; program < kProgramCount; ++program)
        programs.append(ProgramText(program));
    ChoiceRequest request;
    request.caption = QStringLiteral("Write Patch To Program");
    request.items = programs;
    // The program the synthesizer plays is the one whose sound is being edited.
    request.initial = parts.link.Program().value_or(0);
    request.confirmText = QStringLiteral("Write");
    request.describe = [](int program) {
        return QStringLiteral("Overwrite program ") + ProgramText(program) +
               QStringLiteral(" on the DW-6000 with the patch shown?");
    };
    // The ports are checked again when the user confirms, as they may have changed while the
    // dialog was open.
    request.check = [this](int) {
        return parts.link.Open() && parts.synthIn.PortState() == misOpen
                   ? QString()
                   : QStringLiteral("Writing needs both the input from and the output to the "
                                    "DW6000: choose them on the \"Midi\" page.");
    };
    const std::optional<int> program = dialogs.Choose(request);
    if (!program)
        return;
    // One job: the session's patch to the chosen program.
    write.emplace(std::vector<WriteJob>{{*program, parts.session.Patch()}}, parts.link.Held(),
                  false, parts.link.Address());
    // A single write ends without changing program back (SequenceEnded(false)).
    bankWrite = false;
    Say(QStringLiteral("Writing program ") + ProgramText(*program) + QStringLiteral("…"));
    SetBusy(true);
    Progress(0, 1);
    Run(*write);
}

void TPatchLibrary::WriteBank() {
    if (Busy())
        return;
    // Only a bank row, neither a patch nor a program, can be written as a bank.
    const LibraryEntry* chosen = model->EntryOf(parts.list.currentIndex());
    if (!chosen || !chosen->bank) {
        Say(QStringLiteral("Choose a bank in the list first."));
        return;
    }
    const QString bankName = QString::fromStdString(chosen->name);
    // The file is read before the ports are checked, so a bank that cannot be read is said first.
    const std::optional<LibraryEntry> bank = ReadEntry(bankName);
    if (!bank)
        return;
    // A bank that lacks programs writes those it holds; the others stay as they are.
    std::vector<int> absent;
    // Lists the programs the bank does not hold, for the question and the message at the end.
    for (int program = 0; program < kProgramCount; ++program)
        if (std::none_of(bank->programs.begin(), bank->programs.end(),
                         [&](const BankProgram& held) { return held.program == program; }))
            absent.push_back(program);
    if (!SynthPortsOpen(QStringLiteral("Writing")) ||
        !ChannelConfirmed(QStringLiteral("Writing a bank")))
        return;
    // The bank's programs are in program order, one each.
    std::vector<WriteJob> jobs;
    for (const BankProgram& program : bank->programs)
        jobs.push_back({program.program, PatchOfDump(program.dump), OtherBits::Wanted});
    // A bank lacking programs counts those it holds: "Overwrite 60 programs … It lacks 11, 12:
    // those programs stay as they are."
    const QString question =
        absent.empty()
            ? QStringLiteral("Overwrite all 64 programs on the DW-6000 with the bank ") +
                  Quoted(bankName) + QStringLiteral("?")
            : QStringLiteral("Overwrite ") + Plural(qsizetype(jobs.size()), "program", "programs") +
                  QStringLiteral(" on the DW-6000 with the bank ") + Quoted(bankName) +
                  QStringLiteral("? It lacks ") + ProgramList(absent) +
                  QStringLiteral(": those programs stay as they are.");
    if (dialogs.MessageDlg(question, DialogType::Warning, DialogButtons::YesNo) !=
        DialogAnswer::Yes)
        return;
    write.emplace(std::move(jobs), parts.link.Held(), true, parts.link.Address());
    bankWrite = true;
    // Kept for WriteEnded's message; empty when the bank is whole.
    bankLacks = absent.empty() ? QString() : ProgramList(absent);
    portsLost = false;
    // A bank write reads back with program changes, so the program played now is kept to return
    // to.
    programBefore = parts.link.Program();
    Say(QStringLiteral("Writing the bank ") + Quoted(bankName) + QStringLiteral("…"));
    SetBusy(true);
    // A bank's progress runs over the sequence's steps, not over its programs.
    Progress(0, write->StepCount());
    Run(*write);
}

void TPatchLibrary::Cancel() {
    // The sequence still ends through AfterStep and reports as usual.
    parts.link.Cancel();
}

void TPatchLibrary::SynthPortsLost() {
    // Ports lost while nothing runs change nothing.
    if (!Busy())
        return;
    // Marks the ending message as caused by lost ports and not by the user.
    portsLost = true;
    parts.link.Cancel();
}

void TPatchLibrary::Run(SynthSequence& sequence) {
    // AfterStep runs after every step of the sequence; answerTimeoutMs bounds the wait for each
    // answer.
    parts.link.Start(sequence, answerTimeoutMs, [this] { AfterStep(); });
}

void TPatchLibrary::AfterStep() {
    // Only one of backup and write is set at a time: Busy keeps a second sequence from starting.
    if (backup) {
        // Programs are kept only until a keep fails; after that the file is not written again.
        if (keepFailed.isEmpty()) {
            keepFailed = KeepArrived();
            // The cancel is a step of its own, which comes back here and ends the backup.
            if (!keepFailed.isEmpty() && backup->Running()) {
                parts.link.Cancel();
                return;
            }
        }
        // Progress counts the programs done.
        Progress(backup->Done(), kProgramCount);
        if (!backup->Running())
            BackupEnded(keepFailed);
    } else if (write) {
        Progress(write->StepsDone(), write->StepCount());
        if (write->Result() != WriteSequence::Outcome::Running)
            WriteEnded();
    }
}

// Both sequences end by giving the synthesizer back the patch being edited, as it is now
// (the controller may have edited it meanwhile), so the sound survives their loads, whole.
// One that changed program first puts the synthesizer back on the program it played, so
// that the edit is heard, and written, where it was.
void TPatchLibrary::SequenceEnded(bool changedProgram) {
    // The controls come back first; then the program played before, if the sequence changed it;
    // then the patch being edited, loaded last so that it is what the synthesizer holds.
    SetBusy(false);
    if (changedProgram)
        parts.link.BackTo(programBefore);
    parts.link.Load(parts.session.Patch());
}

QString TPatchLibrary::BackupFile(bool partial) const {
    // The name comes from the backup's start time, its take and whether the bank is partial.
    return FileOf(QString::fromStdString(BackupBankName(backupStarted, backupTake, partial)));
}

// The bank is kept as its programs arrive, under its partial name, so that whatever ends
// the program later, what arrived is in a whole file; the file is written again whole for
// each program, no event-loop turn writing more than once. The error text of a file that
// could not be written, else empty.
QString TPatchLibrary::KeepArrived() {
    // The file is written only when more programs were kept since the last time.
    if (kept == backup->Kept())
        return {};
    kept = backup->Kept();
    std::vector<BankProgram> arrived;
    // Programs not yet arrived, or marked unsure, are left out of the file.
    for (int program = 0; program < kProgramCount; ++program)
        if (const auto& dump = backup->Dumps()[static_cast<std::size_t>(program)];
            dump && !backup->Unsure(program))
            arrived.push_back({program, *dump});
    // With nothing to keep, no file is written.
    if (arrived.empty())
        return {};
    return WriteWhole(BackupFile(true), WriteSyxBank({LibraryForm(arrived), arrived}));
}

void TPatchLibrary::BackupEnded(const QString& failed) {
    // The sequence is copied out before its optional is emptied: its results are read below.
    const BackupSequence ended = *backup;
    backup.reset();
    SequenceEnded(true);
    // Counts every dump that arrived.
    const auto fetched = std::count_if(ended.Dumps().begin(), ended.Dumps().end(),
                                       [](const auto& dump) { return dump.has_value(); });
    const QString lost = portsLost ? QStringLiteral("The DW-6000's ports were lost: the backup "
                                                    "stopped. ")
                                   : QString();
    // A keep that failed leaves the partial file as it was last written whole.
    if (!failed.isEmpty()) {
        Refill();
        Say(failed + QStringLiteral(". The backup stopped; the programs before "
                                    "are kept as a partial bank."));
        return;
    }
    // No program arrived: the message tells lost ports, a cancel and silence apart, in that order.
    if (fetched == 0) {
        Say(portsLost           ? lost + QStringLiteral("No program had arrived.")
            : ended.Cancelled() ? QStringLiteral("Backup cancelled before any program arrived.")
                                : QStringLiteral("The DW-6000 did not answer: no program was "
                                                 "backed up. Check the MIDI cables both ways."));
        return;
    }
    // Every answer one sound: the edit buffer read again and again, not the programs.
    if (fetched > 1 && !ended.TookEffect()) {
        std::remove(QFile::encodeName(BackupFile(true)).constData());
        Refill();
        Say(QStringLiteral("No program change took effect: all %1 programs read came back as "
                           "one sound, so no bank was filed. Check the DW-6000's MIDI channel "
                           "(channel %2 here), that OMNI is on or its channel is that one, and "
                           "that its MIDI receive switch is on ALL.")
                .arg(fetched)
                .arg(parts.link.Channel() + 1));
        return;
    }
    // A bank that holds every program takes its own name; the rename replaces at once.
    // One that lacks any keeps its partial name.
    const auto nameOf = [this](bool partial) {
        return Quoted(QString::fromStdString(BackupBankName(backupStarted, backupTake, partial)));
    };
    // Only a whole bank is renamed to its whole name; the error text stays empty when it was not
    // renamed.
    const QString notRenamed =
        ended.Whole() ? Renamed(BackupFile(true), BackupFile(false)) : QString();
    // The bank keeps its partial name when it is not whole or its rename failed.
    const bool partial = !ended.Whole() || !notRenamed.isEmpty();
    Refill();
    // A whole bank reads as a count of programs; a partial one as "40 of %1 programs", with %1
    // replaced by kProgramCount.
    QString text = lost +
                   (ended.Whole() ? Plural(fetched, "program", "programs")
                                  : QString::number(fetched) +
                                        QStringLiteral(" of %1 programs").arg(kProgramCount)) +
                   QStringLiteral(" backed up as ") + nameOf(partial) + QStringLiteral(".");
    if (!notRenamed.isEmpty())
        text += QStringLiteral(" It could not be renamed ") + nameOf(false) + QStringLiteral(": ") +
                notRenamed + QStringLiteral(".");
    // A cancel is said only when the ports were not lost, as the lost ports were said first.
    if (ended.Cancelled() && !portsLost)
        text += QStringLiteral(" The backup was cancelled.");
    // Programs the synthesizer never answered for are listed.
    if (const std::vector<int> missing = ended.Missing(); !missing.empty())
        text += QStringLiteral(" No answer for ") + ProgramList(missing) + QStringLiteral(".");
    Say(text);
}

void TPatchLibrary::WriteEnded() {
    // The sequence is copied out before its optional is emptied, as its results are read below.
    const WriteSequence ended = *write;
    write.reset();
    // A bank is read back with program changes.
    SequenceEnded(bankWrite);
    // The programs written, in the order written.
    const std::vector<int>& written = ended.Written();
    QString done;
    // `done` stays empty for a single write; for a bank it tells what was written, whatever
    // stopped it.
    if (bankWrite && written.empty())
        done = QStringLiteral("No program was written.");
    else if (bankWrite && bankLacks.isEmpty())
        done = QStringLiteral("Programs ") + ProgramText(written.front()) + QStringLiteral(" to ") +
               ProgramText(written.back()) + QStringLiteral(" were written.");
    else if (bankWrite)
        done = Plural(qsizetype(written.size()), "program", "programs") + QStringLiteral(" from ") +
               ProgramText(written.front()) + QStringLiteral(" to ") + ProgramText(written.back()) +
               QStringLiteral(" were written. The bank lacks ") + bankLacks +
               QStringLiteral(": those programs are as they were.");
    // The program the sequence stopped at, for the failure messages.
    const QString stopped = ProgramText(ended.StoppedAt());
    // Said once, whatever else is said.
    const QString bankKept =
        ended.OtherBitsKept()
            ? QStringLiteral(" The wave bank cannot be set over MIDI: the DW-6000 kept its "
                             "wave expansion's bits as they were, and they were written so.")
            : QString();
    // WriteEnded runs only once the result is no longer Running.
    switch (ended.Result()) {
    case WriteSequence::Outcome::Running:
        break;
    case WriteSequence::Outcome::Written:
        // A single write names its one program; a bank write reports the read-back as well.
        if (!bankWrite) {
            Say(QStringLiteral("Program ") + ProgramText(written.front()) +
                QStringLiteral(" written on the DW-6000.") + bankKept);
        } else if (ended.ReadBackDiffers().empty() && ended.ReadBackSilent().empty()) {
            Say(done + QStringLiteral(" Each was read back as written.") + bankKept);
        } else {
            QString text = done;
            if (!ended.ReadBackDiffers().empty())
                text += QStringLiteral(" Read back, ") + ProgramList(ended.ReadBackDiffers()) +
                        QStringLiteral(" differ from what was written.");
            if (!ended.ReadBackSilent().empty())
                text += QStringLiteral(" No answer when reading back ") +
                        ProgramList(ended.ReadBackSilent()) + QStringLiteral(".");
            Say(text + bankKept);
        }
        break;
    case WriteSequence::Outcome::NotTaken: {
        // The byte that came back differing: its place, the value held and the value sent.
        const WriteSequence::Mismatch& mismatch = *ended.NotTaken();
        Say(QStringLiteral("Program ") + ProgramText(mismatch.program) +
            QStringLiteral(" was not written: the DW-6000 did not take the patch (byte ") +
            QString::number(mismatch.byte) + QStringLiteral(" holds ") +
            QString::number(mismatch.held) + QStringLiteral(", ") + QString::number(mismatch.sent) +
            QStringLiteral(" was sent).") + (bankWrite ? QLatin1Char(' ') + done : QString()));
        break;
    }
    case WriteSequence::Outcome::Refused:
        Say(QStringLiteral("The DW-6000 refused to write program ") + stopped +
            QStringLiteral(": its memory is protected. Set the WRITE switch on its rear panel "
                           "to ENABLE and try again.") +
            (bankWrite ? QLatin1Char(' ') + done : QString()));
        break;
    case WriteSequence::Outcome::NoAnswer:
        Say(QStringLiteral("The DW-6000 did not answer the write of program ") + stopped +
            QStringLiteral(". Check the MIDI cables both ways and that it takes SysEx.") +
            (bankWrite ? QLatin1Char(' ') + done : QString()));
        break;
    case WriteSequence::Outcome::Cancelled:
        // For a single write `done` is empty, and trimming drops the trailing space: "Writing
        // cancelled."
        Say(((portsLost ? QStringLiteral("The DW-6000's ports were lost: writing stopped. ")
                        : QStringLiteral("Writing cancelled. ")) +
             done)
                .trimmed());
        break;
    }
}

void TPatchLibrary::SetBusy(bool busy) {
    // The list is disabled as well, so no row is chosen or auditioned during a sequence. The
    // filter, the patch name, Save and Morph Target stay as they are.
    for (QWidget* control : {static_cast<QWidget*>(bImport), static_cast<QWidget*>(bExport),
                             static_cast<QWidget*>(bWriteBank), static_cast<QWidget*>(bWritePatch),
                             static_cast<QWidget*>(bBackup), static_cast<QWidget*>(&parts.list)})
        control->setEnabled(!busy);
    // Undo Delete comes back only when not busy and the trash holds a step.
    bUndoDelete->setEnabled(!busy && trash.CanUndo());
    // Cancel is enabled only while a sequence runs.
    bCancel->setEnabled(busy);
}

void TPatchLibrary::Progress(int done, int total) {
    // The range is set on every call, as totals differ: 1 for one program written, StepCount for a
    // bank, kProgramCount for a backup.
    pbProgress->setRange(0, total);
    pbProgress->setValue(done);
}
