#include "library/patch_library.h"

#include "app/tf_midi.h"
#include "midi/midi_input.h"
#include "platform/shell/dialogs.h"
#include "synth/synth_port.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>

#include <algorithm>
#include <cstdio>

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

} // namespace

TPatchLibrary::TPatchLibrary(TfMidi& window_, Dialogs& dialogs_)
    : QObject(&window_), window(window_), dialogs(dialogs_) {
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
    QWidget* page = window.tsPatches;
    // Everything stays within the page's 199 pixels: two columns of 87 or one of 179.
    window.lbLib->setGeometry(3, 8, 179, 372);
    window.lbLib->setSelectionMode(QAbstractItemView::ExtendedSelection);
    window.lbLib->setAccessibleName(QStringLiteral("Patch library"));
    // A bank's names differ at their end, in the program number: a long name loses its
    // middle, and its tip shows it whole.
    window.lbLib->setTextElideMode(Qt::ElideMiddle);
    window.lbLib->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    window.ePatchName->setGeometry(3, 386, 179, 21);
    window.ePatchName->setAccessibleName(QStringLiteral("Patch name"));
    window.bSavePatch->setGeometry(3, 412, 87, 25);

    auto newButton = [&](const char* name, const QString& text, int left, int top, int width) {
        auto* button = new QPushButton(text, page);
        button->setObjectName(QString::fromLatin1(name));
        button->setGeometry(left, top, width, 25);
        return button;
    };
    bImport = newButton("bImport", QStringLiteral("Import…"), 95, 412, 87);
    bExport = newButton("bExport", QStringLiteral("Export…"), 3, 441, 87);
    bWriteBank = newButton("bWriteBank", QStringLiteral("Write Bank…"), 95, 441, 87);
    bWritePatch = newButton("bWritePatch", QStringLiteral("Write Patch To…"), 3, 470, 179);
    bBackup = newButton("bBackup", QStringLiteral("Get All 64 Programs"), 3, 499, 179);
    pbProgress = new QProgressBar(page);
    pbProgress->setObjectName(QStringLiteral("pbProgress"));
    pbProgress->setAccessibleName(QStringLiteral("Progress"));
    pbProgress->setGeometry(3, 530, 179, 18);
    pbProgress->setRange(0, kProgramCount);
    pbProgress->setValue(0);
    bCancel = newButton("bCancel", QStringLiteral("Cancel"), 3, 552, 179);
    bCancel->setEnabled(false);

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
    ConnectGuarded(dialogs, window.ePatchName, &QLineEdit::returnPressed, this, [this] { Save(); });
    // The mouse and the arrow keys both move the current row.
    ConnectGuarded(dialogs, window.lbLib, &QListWidget::currentTextChanged, this,
                   [this](const QString& name) {
                       if (!name.isEmpty())
                           Audition(name);
                   });
}

QStringList TPatchLibrary::PatchNames() const {
    QStringList names;
    for (const QString& file : QDir(Folder()).entryList(QDir::Files | QDir::Readable))
        if (const auto name = PatchNameOfFile(file.toStdString()))
            names.append(QString::fromStdString(*name));
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int order = a.compare(b, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a < b;
    });
    return names;
}

void TPatchLibrary::Refill() {
    const QStringList names = PatchNames();
    QListWidget* list = window.lbLib;
    QStringList items;
    for (int row = 0; row < list->count(); ++row)
        items.append(list->item(row)->text());
    if (items == names)
        return;
    // Refilling is no choice of the user's: nothing is auditioned meanwhile.
    const QString current = list->currentItem() ? list->currentItem()->text() : QString();
    const QSignalBlocker quiet(list);
    list->clear();
    for (const QString& name : names) {
        auto* item = new QListWidgetItem(name, list);
        item->setToolTip(name);
    }
    if (const qsizetype row = names.indexOf(current); row >= 0)
        list->setCurrentRow(static_cast<int>(row));
}

bool TPatchLibrary::EnsureFolder() {
    const QString folder = Folder();
    if (!QDir().mkpath(folder)) {
        dialogs.MessageDlg(QStringLiteral("Cannot make the library folder ") + folder,
                           DialogType::Error, DialogButtons::Ok);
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
        dialogs.MessageDlg(failed, DialogType::Error, DialogButtons::Ok);
    return failed.isEmpty();
}

std::optional<Dw6000Dump> TPatchLibrary::ReadPatch(const QString& name) {
    QFile file(QDir(Folder()).filePath(QString::fromStdString(PatchFileName(name.toStdString()))));
    if (!file.open(QIODevice::ReadOnly)) {
        dialogs.MessageDlg(QStringLiteral("The patch ") + Quoted(name) +
                               QStringLiteral(" cannot be read: ") + file.errorString(),
                           DialogType::Error, DialogButtons::Ok);
        Refill();
        return std::nullopt;
    }
    const QByteArray bytes = file.read(kMaxImportBytes);
    const SyxContents contents = ReadSyxDumps(
        std::span(reinterpret_cast<const uint8_t*>(bytes.constData()), std::size_t(bytes.size())));
    if (contents.dumps.empty()) {
        dialogs.MessageDlg(QStringLiteral("The file of the patch ") + Quoted(name) +
                               QStringLiteral(" holds no whole DW-6000 patch."),
                           DialogType::Error, DialogButtons::Ok);
        return std::nullopt;
    }
    return contents.dumps.front();
}

void TPatchLibrary::Save() {
    const QString name = window.ePatchName->text().trimmed();
    if (const NameFault fault = CheckPatchName(name.toStdString()); fault != NameFault::None) {
        dialogs.MessageDlg(QString::fromStdString(NameFaultText(fault)), DialogType::Error,
                           DialogButtons::Ok);
        return;
    }
    if (!EnsureFolder())
        return;
    if (PatchNames().contains(name) &&
        dialogs.MessageDlg(QStringLiteral("A patch named ") + Quoted(name) +
                               QStringLiteral(" is in the library already. Replace it?"),
                           DialogType::Warning, DialogButtons::YesNo) != DialogAnswer::Yes)
        return;
    if (!SaveDump(name, BytesOf(MakeDump(LoadedPatch(window.Synth().Held(), window.RowsPatch())))))
        return;
    Refill();
    const QList<QListWidgetItem*> saved = window.lbLib->findItems(name, Qt::MatchExactly);
    if (!saved.isEmpty()) {
        const QSignalBlocker quiet(window.lbLib);
        window.lbLib->setCurrentItem(saved.front());
    }
}

void TPatchLibrary::Audition(const QString& name) {
    if (Busy())
        return;
    if (const std::optional<Dw6000Dump> dump = ReadPatch(name))
        LoadPatch(*dump);
}

void TPatchLibrary::LoadPatch(const Dw6000Dump& dump) {
    // Shown as the synthesizer's own dump would be, on its channel.
    const Dw6000Dump onItsChannel = OnChannel(dump, window.Synth().Channel());
    if (window.Synth().Open()) {
        warnedNoOutput = false;
        window.Synth().Load(PatchOfDump(dump), OtherBits::Wanted);
    } else if (!warnedNoOutput) {
        warnedNoOutput = true;
        dialogs.MessageDlg(QStringLiteral("No Midi output device selected for the DW6000: the "
                                          "patch is shown but the synthesizer does not hear it."),
                           DialogType::Warning, DialogButtons::Ok);
    }
    window.AcceptSynthSysex(BytesOf(onItsChannel), PatchSource::Audition);
}

void TPatchLibrary::Import() {
    const QString path = dialogs.OpenFileName(QStringLiteral("Import SysEx file"), kSyxFilter);
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        dialogs.MessageDlg(QStringLiteral("Cannot open ") + path + QStringLiteral(": ") +
                               file.errorString(),
                           DialogType::Error, DialogButtons::Ok);
        return;
    }
    if (file.size() > kMaxImportBytes) {
        dialogs.MessageDlg(path + QStringLiteral(" is too large to be a file of patches."),
                           DialogType::Error, DialogButtons::Ok);
        return;
    }
    const QByteArray bytes = file.readAll();
    const SyxContents contents = ReadSyxDumps(
        std::span(reinterpret_cast<const uint8_t*>(bytes.constData()), std::size_t(bytes.size())));
    const QString skipped =
        Plural(contents.skipped, "message", "messages") + QStringLiteral(" skipped");
    if (contents.dumps.empty()) {
        dialogs.MessageDlg(path + QStringLiteral(" holds no DW-6000 patch (") + skipped +
                               QStringLiteral(")."),
                           DialogType::Error, DialogButtons::Ok);
        return;
    }
    const std::vector<std::string> names =
        ImportedPatchNames(QFileInfo(path).completeBaseName().toStdString(), contents.dumps.size());
    if (const NameFault fault = CheckPatchName(names.back()); fault != NameFault::None) {
        dialogs.MessageDlg(QString::fromStdString(NameFaultText(fault)), DialogType::Error,
                           DialogButtons::Ok);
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
    dialogs.ShowMessage(Plural(qsizetype(names.size()), "patch", "patches") +
                        QStringLiteral(" imported, ") + skipped);
}

void TPatchLibrary::Export() {
    QStringList names;
    for (const QListWidgetItem* item : window.lbLib->selectedItems())
        names.append(item->text());
    if (names.isEmpty())
        names = PatchNames();
    if (names.isEmpty()) {
        dialogs.MessageDlg(QStringLiteral("The library holds no patch to export."),
                           DialogType::Error, DialogButtons::Ok);
        return;
    }
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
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
        dialogs.MessageDlg(failed, DialogType::Error, DialogButtons::Ok);
        return;
    }
    dialogs.ShowMessage(Plural(names.size(), "patch", "patches") + QStringLiteral(" exported to ") +
                        path);
}

bool TPatchLibrary::SynthPortsOpen(const QString& what) {
    if (window.Synth().Open() && window.MidiSynthToPC->PortState() == misOpen)
        return true;
    dialogs.MessageDlg(what + QStringLiteral(" needs both the input from and the output to the "
                                             "DW6000: choose them on the \"Midi\" page."),
                       DialogType::Warning, DialogButtons::Ok);
    return false;
}

void TPatchLibrary::Backup() {
    if (Busy() || !SynthPortsOpen(QStringLiteral("The backup")) || !EnsureFolder())
        return;
    const std::time_t now = std::time(nullptr);
    localtime_r(&now, &backupStarted);
    kept = 0;
    keepFailed.clear();
    backup.emplace(window.Synth().Channel());
    SetBusy(true);
    Progress(0, kProgramCount);
    Run(*backup);
}

void TPatchLibrary::WritePatch() {
    if (Busy() || !SynthPortsOpen(QStringLiteral("Writing")))
        return;
    const std::optional<int> number = dialogs.AskNumber(
        QStringLiteral("Write the patch shown into which program of the DW-6000 (11-88)?"), 11, 88);
    if (!number)
        return;
    const std::optional<int> program = ProgramOfNumber(std::to_string(*number));
    if (!program) {
        dialogs.MessageDlg(QStringLiteral("The DW-6000's programs are 11 to 88: bank 1-8, "
                                          "number 1-8."),
                           DialogType::Error, DialogButtons::Ok);
        return;
    }
    if (dialogs.MessageDlg(QStringLiteral("Overwrite program ") + ProgramText(*program) +
                               QStringLiteral(" on the DW-6000?"),
                           DialogType::Warning, DialogButtons::YesNo) != DialogAnswer::Yes)
        return;
    write.emplace(std::vector<WriteJob>{{*program, window.RowsPatch()}}, window.Synth().Held(),
                  false, window.Synth().Channel());
    bankWrite = false;
    SetBusy(true);
    Progress(0, 1);
    Run(*write);
}

void TPatchLibrary::WriteBank() {
    if (Busy())
        return;
    const QListWidgetItem* chosen = window.lbLib->currentItem();
    const std::optional<std::string> bank =
        chosen ? BankOfPatch(chosen->text().toStdString()) : std::nullopt;
    if (!bank) {
        dialogs.MessageDlg(QStringLiteral("Choose a patch of a bank in the list first: a bank is "
                                          "64 patches named after it, ending in 11 to 88."),
                           DialogType::Error, DialogButtons::Ok);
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
        dialogs.MessageDlg(
            QStringLiteral("The bank ") + Quoted(bankName) + QStringLiteral(" lacks programs ") +
                absent.join(QStringLiteral(", ")) + QStringLiteral(": nothing was written."),
            DialogType::Error, DialogButtons::Ok);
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
    write.emplace(std::move(jobs), window.Synth().Held(), true, window.Synth().Channel());
    bankWrite = true;
    SetBusy(true);
    Progress(0, write->StepCount());
    Run(*write);
}

void TPatchLibrary::Cancel() {
    window.Synth().Cancel();
}

void TPatchLibrary::Run(SynthSequence& sequence) {
    window.Synth().Start(sequence, answerTimeoutMs, [this] { AfterStep(); });
}

void TPatchLibrary::AfterStep() {
    if (backup) {
        if (keepFailed.isEmpty()) {
            keepFailed = KeepArrived();
            // The cancel is a step of its own, which comes back here and ends the backup.
            if (!keepFailed.isEmpty() && backup->Running()) {
                window.Synth().Cancel();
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
    window.Synth().Load(window.RowsPatch());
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
        dialogs.MessageDlg(failed + QStringLiteral(". The backup stopped; the programs before "
                                                   "are kept as a partial bank."),
                           DialogType::Error, DialogButtons::Ok);
        return;
    }
    if (fetched == 0) {
        dialogs.MessageDlg(partial ? QStringLiteral("Backup cancelled before any program arrived.")
                                   : QStringLiteral("The DW-6000 did not answer: no program was "
                                                    "backed up. Check the MIDI cables both ways."),
                           DialogType::Error, DialogButtons::Ok);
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
    dialogs.ShowMessage(text);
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
            dialogs.ShowMessage(QStringLiteral("Program ") + ProgramText(written.front()) +
                                QStringLiteral(" written on the DW-6000."));
        } else if (ended.ReadBackDiffers().empty() && ended.ReadBackSilent().empty()) {
            dialogs.ShowMessage(done + QStringLiteral(" Each was read back as written."));
        } else {
            QString text = done;
            if (!ended.ReadBackDiffers().empty())
                text += QStringLiteral(" Read back, ") + numbers(ended.ReadBackDiffers()) +
                        QStringLiteral(" differ from what was written.");
            if (!ended.ReadBackSilent().empty())
                text += QStringLiteral(" No answer when reading back ") +
                        numbers(ended.ReadBackSilent()) + QStringLiteral(".");
            dialogs.MessageDlg(text, DialogType::Warning, DialogButtons::Ok);
        }
        break;
    case WriteSequence::Outcome::NotTaken: {
        const WriteSequence::Mismatch& mismatch = *ended.NotTaken();
        dialogs.MessageDlg(
            QStringLiteral("Program ") + ProgramText(mismatch.program) +
                QStringLiteral(" was not written: the DW-6000 did not take the patch (byte ") +
                QString::number(mismatch.byte) + QStringLiteral(" holds ") +
                QString::number(mismatch.held) + QStringLiteral(", ") +
                QString::number(mismatch.sent) + QStringLiteral(" was sent).") +
                (bankWrite ? QLatin1Char(' ') + done : QString()),
            DialogType::Error, DialogButtons::Ok);
        break;
    }
    case WriteSequence::Outcome::Refused:
        dialogs.MessageDlg(
            QStringLiteral("The DW-6000 refused to write program ") + stopped +
                QStringLiteral(": its memory is protected. Set the WRITE switch on its rear panel "
                               "to ENABLE and try again.") +
                (bankWrite ? QLatin1Char(' ') + done : QString()),
            DialogType::Error, DialogButtons::Ok);
        break;
    case WriteSequence::Outcome::NoAnswer:
        dialogs.MessageDlg(
            QStringLiteral("The DW-6000 did not answer the write of program ") + stopped +
                QStringLiteral(". Check the MIDI cables both ways and that it takes SysEx.") +
                (bankWrite ? QLatin1Char(' ') + done : QString()),
            DialogType::Error, DialogButtons::Ok);
        break;
    case WriteSequence::Outcome::Cancelled:
        dialogs.ShowMessage((QStringLiteral("Writing cancelled. ") + done).trimmed());
        break;
    }
}

void TPatchLibrary::SetBusy(bool busy) {
    for (QWidget* control : {static_cast<QWidget*>(bImport), static_cast<QWidget*>(bExport),
                             static_cast<QWidget*>(bWriteBank), static_cast<QWidget*>(bWritePatch),
                             static_cast<QWidget*>(bBackup), static_cast<QWidget*>(window.lbLib)})
        control->setEnabled(!busy);
    bCancel->setEnabled(busy);
}

void TPatchLibrary::Progress(int done, int total) {
    pbProgress->setRange(0, total);
    pbProgress->setValue(done);
}
