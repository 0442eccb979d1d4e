#include "library/patch_library.h"

#include "library/library_list.h"
#include "midi/midi_input.h"
#include "platform/shell/dialogs.h"
#include "session/patch_session.h"
#include "synth/synth_link.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

const QString kSyxFilter = QStringLiteral("SysEx files (*.syx *.SYX);;All files (*)");

// A file larger than this is no SysEx file of patches: it is refused before it is read.
constexpr qint64 kMaxImportBytes = 64 * 1024 * 1024;

QString Quoted(const QString& name) {
    return QStringLiteral("\"") + name + QStringLiteral("\"");
}

QString Plural(qsizetype count, const char* one, const char* many) {
    return QString::number(count) + QLatin1Char(' ') + QLatin1String(count == 1 ? one : many);
}

QString ProgramText(int program) {
    return QString::fromStdString(ProgramNumber(program));
}

std::vector<uint8_t> BytesOf(const Dw6000Dump& dump) {
    return {dump.begin(), dump.end()};
}

// Writes a file whole: to a temporary file that is then renamed, so a crash never leaves
// half a file. Empty when done, else the message for the user.
QString WriteWhole(const QString& path, const std::vector<uint8_t>& bytes) {
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) &&
        file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())) ==
            qint64(bytes.size()) &&
        file.commit())
        return {};
    return QStringLiteral("Cannot write ") + path + QStringLiteral(": ") + file.errorString();
}

constexpr int kNameRole = Qt::UserRole;

// Renaming edits the name alone, not the mark shown after it, and the new name goes to
// the library, which renames the file and lists the folder again.
class NameDelegate : public QStyledItemDelegate {
public:
    NameDelegate(QObject* parent, std::function<void(const QString&, const QString&)> rename_)
        : QStyledItemDelegate(parent), rename(std::move(rename_)) {}

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            line->setText(index.data(kNameRole).toString());
    }
    void setModelData(QWidget* editor, QAbstractItemModel*,
                      const QModelIndex& index) const override {
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            rename(index.data(kNameRole).toString(), line->text());
    }

private:
    std::function<void(const QString&, const QString&)> rename;
};

} // namespace

TPatchLibrary::TPatchLibrary(const Parts& parts_, Dialogs& dialogs_)
    : QObject(&parts_.page), parts(parts_), dialogs(dialogs_) {
    CreateControls();
    ConnectGuarded(dialogs, &watcher, &QFileSystemWatcher::directoryChanged, this,
                   [this] { Refill(); });
    if (QFileInfo(Folder()).isDir())
        watcher.addPath(Folder());
    Refill();
}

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
    QListWidget* list = &parts.list;
    list->setGeometry(3, 33, 193, 388);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setAccessibleName(QStringLiteral("Patch library"));
    // A bank's names differ at their end, in the program number: a long name loses its
    // middle, and its tip shows it whole.
    list->setTextElideMode(Qt::ElideMiddle);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    // The rename waits for the editor to close: it lists the folder again, which takes the
    // edited row away.
    list->setItemDelegate(new NameDelegate(list, [this](const QString& from, const QString& to) {
        QMetaObject::invokeMethod(this, Guarded(dialogs, [this, from, to] { Rename(from, to); }),
                                  Qt::QueuedConnection);
    }));
    list->installEventFilter(this);
    parts.patchName.setGeometry(3, 426, 193, 21);
    parts.patchName.setAccessibleName(QStringLiteral("Patch name"));
    parts.savePatch.setGeometry(3, 451, 95, 25);

    auto newButton = [&](const char* name, const QString& text, int left, int top, int width) {
        auto* button = new QPushButton(text, page);
        button->setObjectName(QString::fromLatin1(name));
        button->setGeometry(left, top, width, 25);
        return button;
    };
    bImport = newButton("bImport", QStringLiteral("Import…"), 101, 451, 95);
    bExport = newButton("bExport", QStringLiteral("Export…"), 3, 479, 95);
    bWriteBank = newButton("bWriteBank", QStringLiteral("Write Bank…"), 101, 479, 95);
    bWritePatch = newButton("bWritePatch", QStringLiteral("Write Patch To…"), 3, 507, 193);
    bBackup = newButton("bBackup", QStringLiteral("Get All 64 Programs"), 3, 535, 193);
    pbProgress = new QProgressBar(page);
    pbProgress->setObjectName(QStringLiteral("pbProgress"));
    pbProgress->setAccessibleName(QStringLiteral("Progress"));
    pbProgress->setGeometry(3, 563, 193, 12);
    pbProgress->setTextVisible(false);
    pbProgress->setRange(0, kProgramCount);
    pbProgress->setValue(0);
    bCancel = newButton("bCancel", QStringLiteral("Cancel"), 3, 578, 95);
    bCancel->setEnabled(false);
    bUndoDelete = newButton("bUndoDelete", QStringLiteral("Undo Delete"), 101, 578, 95);
    bUndoDelete->setToolTip(QStringLiteral("Bring back the patches deleted last (Ctrl+Z in the "
                                           "list right after the deletion)"));
    bUndoDelete->setEnabled(false);
    lStatus = new QLabel(page);
    lStatus->setObjectName(QStringLiteral("lStatus"));
    lStatus->setAccessibleName(QStringLiteral("Library status"));
    lStatus->setGeometry(3, 606, 193, 33);
    lStatus->setWordWrap(true);
    lStatus->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);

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
    ConnectGuarded(dialogs, &parts.patchName, &QLineEdit::returnPressed, this, [this] { Save(); });
    ConnectGuarded(dialogs, eFilter, &QLineEdit::textChanged, this, [this] { ApplyFilter(); });
    // The mouse and the arrow keys both move the current row.
    ConnectGuarded(dialogs, list, &QListWidget::currentItemChanged, this,
                   [this](QListWidgetItem* item) {
                       deletionIsLast = false;
                       if (item)
                           Audition(NameOf(item));
                   });
}

QString TPatchLibrary::NameOf(const QListWidgetItem* item) {
    return item->data(kNameRole).toString();
}

void TPatchLibrary::Say(const QString& text) {
    lStatus->setText(text);
    lStatus->setToolTip(text);
}

// Choosing a row the program put there is no choice of the user's: nothing is auditioned.
void TPatchLibrary::Choose(const QString& name) {
    QListWidget* list = &parts.list;
    for (int row = 0; row < list->count(); ++row)
        if (NameOf(list->item(row)) == name) {
            const QSignalBlocker quiet(list);
            list->setCurrentRow(row);
            return;
        }
}

bool TPatchLibrary::eventFilter(QObject* watched, QEvent* event) {
    // The kind first: while the window is being destroyed its list still sends events
    // here, and the window must not be touched then.
    if ((event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) ||
        watched != &parts.list)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const bool undo = key->matches(QKeySequence::Undo) && deletionIsLast && trash.CanUndo();
    const bool remove = key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier;
    if (!undo && !remove)
        return false;
    // Taking the override keeps the window's Ctrl+Z (the patch's undo) from firing; the key
    // then comes to the list as a key press.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    Guarded(dialogs, [&] { undo ? UndoDelete() : DeleteChosen(); })();
    return true;
}

QStringList TPatchLibrary::PatchNames() const {
    std::vector<std::string> names;
    for (const QString& file : QDir(Folder()).entryList(QDir::Files | QDir::Readable))
        if (auto name = PatchNameOfFile(file.toStdString()))
            names.push_back(std::move(*name));
    std::sort(names.begin(), names.end(), ListedBefore);
    QStringList listed;
    listed.reserve(qsizetype(names.size()));
    for (const std::string& name : names)
        listed.append(QString::fromStdString(name));
    return listed;
}

void TPatchLibrary::Refill() {
    const QStringList names = PatchNames();
    std::vector<std::optional<PatchBytes>> patches;
    patches.reserve(std::size_t(names.size()));
    for (const QString& name : names) {
        QFile file(
            QDir(Folder()).filePath(QString::fromStdString(PatchFileName(name.toStdString()))));
        const QByteArray bytes =
            file.open(QIODevice::ReadOnly) ? file.read(kMaxImportBytes) : QByteArray();
        const SyxContents contents = ReadSyxDumps(std::span(
            reinterpret_cast<const uint8_t*>(bytes.constData()), std::size_t(bytes.size())));
        patches.push_back(contents.dumps.empty()
                              ? std::nullopt
                              : std::optional<PatchBytes>(PatchOfDump(contents.dumps.front())));
    }
    const std::vector<std::optional<std::size_t>> same = SameSounds(patches);
    QStringList texts;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const auto& other = same[std::size_t(i)];
        texts.append(other ? names[i] + QStringLiteral("  — same sound as ") +
                                 names[qsizetype(*other)]
                           : names[i]);
    }
    QListWidget* list = &parts.list;
    QStringList shown;
    for (int row = 0; row < list->count(); ++row)
        shown.append(list->item(row)->text());
    if (shown == texts)
        return;
    // Refilling is no choice of the user's: nothing is auditioned meanwhile.
    const QString current = list->currentItem() ? NameOf(list->currentItem()) : QString();
    const QSignalBlocker quiet(list);
    list->clear();
    for (qsizetype i = 0; i < names.size(); ++i) {
        auto* item = new QListWidgetItem(texts[i], list);
        item->setData(kNameRole, names[i]);
        item->setToolTip(texts[i]);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
    Choose(current);
    ApplyFilter();
}

void TPatchLibrary::ApplyFilter() {
    const std::string filter = eFilter->text().toStdString();
    QListWidget* list = &parts.list;
    for (int row = 0; row < list->count(); ++row)
        list->setRowHidden(row, !MatchesFilter(NameOf(list->item(row)).toStdString(), filter));
}

void TPatchLibrary::Rename(const QString& from, const QString& typed) {
    const QString to = typed.trimmed();
    if (to == from || Busy())
        return;
    if (const NameFault fault = CheckPatchName(to.toStdString()); fault != NameFault::None) {
        Say(QString::fromStdString(NameFaultText(fault)) + QStringLiteral(" \"") + from +
            QStringLiteral("\" keeps its name."));
        return;
    }
    const QDir folder(Folder());
    const QString target = folder.filePath(QString::fromStdString(PatchFileName(to.toStdString())));
    // Only the same file under another case of its name may stand where the new name goes.
    if (QFileInfo::exists(target) && to.compare(from, Qt::CaseInsensitive) != 0) {
        Say(QStringLiteral("A patch named ") + Quoted(to) +
            QStringLiteral(" is in the library already: ") + Quoted(from) +
            QStringLiteral(" keeps its name."));
        return;
    }
    QFile file(folder.filePath(QString::fromStdString(PatchFileName(from.toStdString()))));
    if (!file.rename(target)) {
        Say(QStringLiteral("Cannot rename ") + Quoted(from) + QStringLiteral(": ") +
            file.errorString());
        Refill();
        return;
    }
    deletionIsLast = false;
    Refill();
    Choose(to);
    Say(QStringLiteral("Renamed ") + Quoted(from) + QStringLiteral(" to ") + Quoted(to) +
        QStringLiteral("."));
}

void TPatchLibrary::DeleteChosen() {
    if (Busy())
        return;
    QStringList names;
    for (const QListWidgetItem* item : parts.list.selectedItems())
        if (!parts.list.isRowHidden(parts.list.row(item)))
            names.append(NameOf(item));
    if (names.isEmpty())
        return;
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return ListedBefore(a.toStdString(), b.toStdString());
    });
    QStringList paths;
    for (const QString& name : names)
        paths.append(
            QDir(Folder()).filePath(QString::fromStdString(PatchFileName(name.toStdString()))));
    const std::size_t stepsBefore = trash.Steps();
    const QString failed = trash.Delete(paths);
    Refill();
    deletionIsLast = trash.Steps() > stepsBefore;
    bUndoDelete->setEnabled(trash.CanUndo());
    if (!failed.isEmpty()) {
        Say(failed);
        return;
    }
    Say((names.size() == 1 ? Quoted(names.front()) : Plural(names.size(), "patch", "patches")) +
        QStringLiteral(" moved to the trash. Undo Delete brings ") +
        QLatin1String(names.size() == 1 ? "it" : "them") + QStringLiteral(" back."));
}

void TPatchLibrary::UndoDelete() {
    if (Busy() || !trash.CanUndo())
        return;
    QString failed;
    const QStringList back = trash.Undo(failed);
    deletionIsLast = false;
    bUndoDelete->setEnabled(trash.CanUndo());
    Refill();
    QStringList names;
    for (const QString& path : back)
        if (const auto name = PatchNameOfFile(QFileInfo(path).fileName().toStdString()))
            names.append(Quoted(QString::fromStdString(*name)));
    if (!names.isEmpty())
        Choose(QFileInfo(back.front()).completeBaseName());
    QString text = names.isEmpty() ? QString()
                                   : QStringLiteral("Brought back ") +
                                         names.join(QStringLiteral(", ")) + QStringLiteral(".");
    if (!failed.isEmpty())
        text += (text.isEmpty() ? QString() : QStringLiteral(" ")) + failed;
    Say(text);
}

bool TPatchLibrary::EnsureFolder() {
    const QString folder = Folder();
    if (!QDir().mkpath(folder)) {
        Say(QStringLiteral("Cannot make the library folder ") + folder);
        return false;
    }
    if (!watcher.directories().contains(folder))
        watcher.addPath(folder);
    return true;
}

bool TPatchLibrary::SaveDump(const QString& name, const std::vector<uint8_t>& bytes) {
    const QString failed = WriteWhole(
        QDir(Folder()).filePath(QString::fromStdString(PatchFileName(name.toStdString()))), bytes);
    if (!failed.isEmpty())
        Say(failed);
    return failed.isEmpty();
}

std::optional<Dw6000Dump> TPatchLibrary::ReadPatch(const QString& name) {
    QFile file(QDir(Folder()).filePath(QString::fromStdString(PatchFileName(name.toStdString()))));
    if (!file.open(QIODevice::ReadOnly)) {
        Say(QStringLiteral("The patch ") + Quoted(name) + QStringLiteral(" cannot be read: ") +
            file.errorString());
        Refill();
        return std::nullopt;
    }
    const QByteArray bytes = file.read(kMaxImportBytes);
    const SyxContents contents = ReadSyxDumps(
        std::span(reinterpret_cast<const uint8_t*>(bytes.constData()), std::size_t(bytes.size())));
    if (contents.dumps.empty()) {
        Say(QStringLiteral("The file of the patch ") + Quoted(name) +
            QStringLiteral(" holds no whole DW-6000 patch."));
        return std::nullopt;
    }
    return contents.dumps.front();
}

void TPatchLibrary::Save() {
    const QString name = parts.patchName.text().trimmed();
    if (const NameFault fault = CheckPatchName(name.toStdString()); fault != NameFault::None) {
        Say(QString::fromStdString(NameFaultText(fault)));
        return;
    }
    if (!EnsureFolder())
        return;
    if (PatchNames().contains(name) &&
        dialogs.MessageDlg(QStringLiteral("A patch named ") + Quoted(name) +
                               QStringLiteral(" is in the library already. Replace it?"),
                           DialogType::Warning, DialogButtons::YesNo) != DialogAnswer::Yes)
        return;
    if (!SaveDump(name, BytesOf(MakeDump(parts.session.Whole()))))
        return;
    Refill();
    Choose(name);
}

void TPatchLibrary::Audition(const QString& name) {
    if (Busy())
        return;
    if (const std::optional<Dw6000Dump> dump = ReadPatch(name))
        LoadPatch(*dump);
}

void TPatchLibrary::LoadPatch(const Dw6000Dump& dump) {
    if (parts.link.Open()) {
        warnedNoOutput = false;
    } else if (!warnedNoOutput) {
        warnedNoOutput = true;
        Say(QStringLiteral("No Midi output device selected for the DW6000: the "
                           "patch is shown but the synthesizer does not hear it."));
    }
    parts.session.Apply(PatchChange::Whole(PatchOfDump(dump)), ChangeSource::Library);
}

void TPatchLibrary::Import() {
    const QString path = dialogs.OpenFileName(QStringLiteral("Import SysEx file"), kSyxFilter);
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Say(QStringLiteral("Cannot open ") + path + QStringLiteral(": ") + file.errorString());
        return;
    }
    if (file.size() > kMaxImportBytes) {
        Say(path + QStringLiteral(" is too large to be a file of patches."));
        return;
    }
    const QByteArray bytes = file.readAll();
    const SyxContents contents = ReadSyxDumps(
        std::span(reinterpret_cast<const uint8_t*>(bytes.constData()), std::size_t(bytes.size())));
    const QString skipped =
        Plural(contents.skipped, "message", "messages") + QStringLiteral(" skipped");
    if (contents.dumps.empty()) {
        Say(path + QStringLiteral(" holds no DW-6000 patch (") + skipped + QStringLiteral(")."));
        return;
    }
    const std::vector<std::string> names =
        ImportedPatchNames(QFileInfo(path).completeBaseName().toStdString(), contents.dumps.size());
    if (const NameFault fault = CheckPatchName(names.back()); fault != NameFault::None) {
        Say(QString::fromStdString(NameFaultText(fault)));
        return;
    }
    if (!EnsureFolder())
        return;
    const QStringList existing = PatchNames();
    const auto replaced = std::count_if(names.begin(), names.end(), [&](const std::string& name) {
        return existing.contains(QString::fromStdString(name));
    });
    if (replaced > 0 &&
        dialogs.MessageDlg(Plural(replaced, "patch", "patches") +
                               QStringLiteral(" of these names are in the library already. "
                                              "Replace them?"),
                           DialogType::Warning, DialogButtons::YesNo) != DialogAnswer::Yes)
        return;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (!SaveDump(QString::fromStdString(names[i]), BytesOf(contents.dumps[i])))
            return;
    Refill();
    Say(Plural(qsizetype(names.size()), "patch", "patches") + QStringLiteral(" imported, ") +
        skipped);
}

void TPatchLibrary::Export() {
    QStringList names;
    for (const QListWidgetItem* item : parts.list.selectedItems())
        names.append(NameOf(item));
    if (names.isEmpty())
        names = PatchNames();
    if (names.isEmpty()) {
        Say(QStringLiteral("The library holds no patch to export."));
        return;
    }
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return ListedBefore(a.toStdString(), b.toStdString());
    });
    const QString path = dialogs.SaveFileName(
        QStringLiteral("Export SysEx file"),
        (names.size() == 1 ? names.front() : QStringLiteral("patches")) + QStringLiteral(".syx"),
        kSyxFilter);
    if (path.isEmpty())
        return;
    std::vector<Dw6000Dump> dumps;
    for (const QString& name : names) {
        const std::optional<Dw6000Dump> dump = ReadPatch(name);
        if (!dump)
            return;
        dumps.push_back(*dump);
    }
    if (const QString failed = WriteWhole(path, JoinDumps(dumps)); !failed.isEmpty()) {
        Say(failed);
        return;
    }
    Say(Plural(names.size(), "patch", "patches") + QStringLiteral(" exported to ") + path);
}

bool TPatchLibrary::SynthPortsOpen(const QString& what) {
    if (parts.link.Open() && parts.synthIn.PortState() == misOpen)
        return true;
    Say(what + QStringLiteral(" needs both the input from and the output to the "
                              "DW6000: choose them on the \"Midi\" page."));
    return false;
}

void TPatchLibrary::Backup() {
    if (Busy() || !SynthPortsOpen(QStringLiteral("The backup")) || !EnsureFolder())
        return;
    const std::time_t now = std::time(nullptr);
    localtime_r(&now, &backupStarted);
    kept = 0;
    keepFailed.clear();
    backup.emplace(parts.link.Channel());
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
    request.check = [this](int) {
        return parts.link.Open() && parts.synthIn.PortState() == misOpen
                   ? QString()
                   : QStringLiteral("Writing needs both the input from and the output to the "
                                    "DW6000: choose them on the \"Midi\" page.");
    };
    const std::optional<int> program = dialogs.Choose(request);
    if (!program)
        return;
    write.emplace(std::vector<WriteJob>{{*program, parts.session.Patch()}}, parts.link.Held(),
                  false, parts.link.Channel());
    bankWrite = false;
    Say(QStringLiteral("Writing program ") + ProgramText(*program) + QStringLiteral("…"));
    SetBusy(true);
    Progress(0, 1);
    Run(*write);
}

void TPatchLibrary::WriteBank() {
    if (Busy())
        return;
    const QListWidgetItem* chosen = parts.list.currentItem();
    const std::optional<std::string> bank =
        chosen ? BankOfPatch(NameOf(chosen).toStdString()) : std::nullopt;
    if (!bank) {
        Say(QStringLiteral("Choose a patch of a bank in the list first: a bank is "
                           "64 patches named after it, ending in 11 to 88."));
        return;
    }
    const QString bankName = QString::fromStdString(*bank);
    const QStringList names = PatchNames();
    QStringList absent;
    for (int program = 0; program < kProgramCount; ++program) {
        const QString name = bankName + QLatin1Char(' ') + ProgramText(program);
        if (!names.contains(name))
            absent.append(ProgramText(program));
    }
    if (!absent.isEmpty()) {
        Say(QStringLiteral("The bank ") + Quoted(bankName) + QStringLiteral(" lacks programs ") +
            absent.join(QStringLiteral(", ")) + QStringLiteral(": nothing was written."));
        return;
    }
    if (!SynthPortsOpen(QStringLiteral("Writing")))
        return;
    std::vector<WriteJob> jobs;
    for (int program = 0; program < kProgramCount; ++program) {
        const std::optional<Dw6000Dump> dump =
            ReadPatch(bankName + QLatin1Char(' ') + ProgramText(program));
        if (!dump)
            return;
        jobs.push_back({program, PatchOfDump(*dump), OtherBits::Wanted});
    }
    if (dialogs.MessageDlg(
            QStringLiteral("Overwrite all 64 programs on the DW-6000 with the bank ") +
                Quoted(bankName) + QStringLiteral("?"),
            DialogType::Warning, DialogButtons::YesNo) != DialogAnswer::Yes)
        return;
    write.emplace(std::move(jobs), parts.link.Held(), true, parts.link.Channel());
    bankWrite = true;
    Say(QStringLiteral("Writing the bank ") + Quoted(bankName) + QStringLiteral("…"));
    SetBusy(true);
    Progress(0, write->StepCount());
    Run(*write);
}

void TPatchLibrary::Cancel() {
    parts.link.Cancel();
}

void TPatchLibrary::Run(SynthSequence& sequence) {
    parts.link.Start(sequence, answerTimeoutMs, [this] { AfterStep(); });
}

void TPatchLibrary::AfterStep() {
    if (backup) {
        if (keepFailed.isEmpty()) {
            keepFailed = KeepArrived();
            // The cancel is a step of its own, which comes back here and ends the backup.
            if (!keepFailed.isEmpty() && backup->Running()) {
                parts.link.Cancel();
                return;
            }
        }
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
// (the controller may have edited it meanwhile), so the sound survives their program
// changes and loads: only the bytes that differ from what it holds then go.
void TPatchLibrary::SequenceEnded() {
    SetBusy(false);
    parts.link.Load(parts.session.Patch());
}

QString TPatchLibrary::BackupFile(int program, bool partial) const {
    return QDir(Folder()).filePath(QString::fromStdString(
        PatchFileName(BackupBankName(backupStarted, partial) + " " + ProgramNumber(program))));
}

// Each program is kept as it arrives, under the bank's partial name, so that whatever
// ends the program later, what arrived is in whole files, and no event-loop turn writes
// more than one. The error text of a file that could not be written, else empty.
QString TPatchLibrary::KeepArrived() {
    for (; kept < backup->Done(); ++kept) {
        const auto& dump = backup->Dumps()[static_cast<std::size_t>(kept)];
        if (!dump)
            continue;
        if (QString failed = WriteWhole(BackupFile(kept, true), BytesOf(*dump)); !failed.isEmpty())
            return failed;
    }
    return {};
}

void TPatchLibrary::BackupEnded(const QString& failed) {
    const BackupSequence ended = *backup;
    backup.reset();
    SequenceEnded();
    const bool partial = ended.Cancelled();
    const auto fetched = std::count_if(ended.Dumps().begin(), ended.Dumps().end(),
                                       [](const auto& dump) { return dump.has_value(); });
    if (!failed.isEmpty()) {
        Refill();
        Say(failed + QStringLiteral(". The backup stopped; the programs before "
                                    "are kept as a partial bank."));
        return;
    }
    if (fetched == 0) {
        Say(partial ? QStringLiteral("Backup cancelled before any program arrived.")
                    : QStringLiteral("The DW-6000 did not answer: no program was "
                                     "backed up. Check the MIDI cables both ways."));
        return;
    }
    // A finished backup takes its bank's own name; each rename replaces at once.
    if (!partial)
        for (int program = 0; program < kProgramCount; ++program)
            if (ended.Dumps()[static_cast<std::size_t>(program)])
                std::rename(QFile::encodeName(BackupFile(program, true)).constData(),
                            QFile::encodeName(BackupFile(program, false)).constData());
    Refill();
    QString text = Plural(fetched, "program", "programs") + QStringLiteral(" backed up as ") +
                   Quoted(QString::fromStdString(BackupBankName(backupStarted, partial))) +
                   QStringLiteral(".");
    if (partial)
        text += QStringLiteral(" The backup was cancelled.");
    if (const std::vector<int> missing = ended.Missing(); !missing.empty()) {
        QStringList numbers;
        for (const int program : missing)
            numbers.append(ProgramText(program));
        text += QStringLiteral(" No answer for ") + numbers.join(QStringLiteral(", ")) +
                QStringLiteral(".");
    }
    Say(text);
}

void TPatchLibrary::WriteEnded() {
    const WriteSequence ended = *write;
    write.reset();
    SequenceEnded();
    const std::vector<int>& written = ended.Written();
    QString done;
    if (bankWrite)
        done = written.empty() ? QStringLiteral("No program was written.")
                               : QStringLiteral("Programs ") + ProgramText(written.front()) +
                                     QStringLiteral(" to ") + ProgramText(written.back()) +
                                     QStringLiteral(" were written.");
    const QString stopped = ProgramText(ended.StoppedAt());
    const auto numbers = [](const std::vector<int>& programs) {
        QStringList texts;
        for (const int program : programs)
            texts.append(ProgramText(program));
        return texts.join(QStringLiteral(", "));
    };
    switch (ended.Result()) {
    case WriteSequence::Outcome::Running:
        break;
    case WriteSequence::Outcome::Written:
        if (!bankWrite) {
            Say(QStringLiteral("Program ") + ProgramText(written.front()) +
                QStringLiteral(" written on the DW-6000."));
        } else if (ended.ReadBackDiffers().empty() && ended.ReadBackSilent().empty()) {
            Say(done + QStringLiteral(" Each was read back as written."));
        } else {
            QString text = done;
            if (!ended.ReadBackDiffers().empty())
                text += QStringLiteral(" Read back, ") + numbers(ended.ReadBackDiffers()) +
                        QStringLiteral(" differ from what was written.");
            if (!ended.ReadBackSilent().empty())
                text += QStringLiteral(" No answer when reading back ") +
                        numbers(ended.ReadBackSilent()) + QStringLiteral(".");
            Say(text);
        }
        break;
    case WriteSequence::Outcome::NotTaken: {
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
        Say((QStringLiteral("Writing cancelled. ") + done).trimmed());
        break;
    }
}

void TPatchLibrary::SetBusy(bool busy) {
    for (QWidget* control : {static_cast<QWidget*>(bImport), static_cast<QWidget*>(bExport),
                             static_cast<QWidget*>(bWriteBank), static_cast<QWidget*>(bWritePatch),
                             static_cast<QWidget*>(bBackup), static_cast<QWidget*>(&parts.list)})
        control->setEnabled(!busy);
    bUndoDelete->setEnabled(!busy && trash.CanUndo());
    bCancel->setEnabled(busy);
}

void TPatchLibrary::Progress(int done, int total) {
    pbProgress->setRange(0, total);
    pbProgress->setValue(done);
}
