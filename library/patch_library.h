#pragma once
// The "Lib" page: the patch library as a folder of SysEx files, listed, saved into,
// auditioned, imported and exported, and the synthesizer's 64 programs backed up into it
// or written from it. Owned by the main window, whose patch it uses; everything it sends
// the synthesizer goes through the synthesizer link. The byte logic and the
// conversations with the synthesizer are the Qt-free core beside it.
#include "library/library_sequences.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QStringList>

#include <ctime>
#include <optional>
#include <vector>

class Dialogs;
class QProgressBar;
class QPushButton;
class TfMidi;

class TPatchLibrary : public QObject {
    Q_OBJECT
public:
    // Builds the page's further controls on the window's "Lib" page beside lbLib,
    // ePatchName and bSavePatch, and lists the library.
    TPatchLibrary(TfMidi& window, Dialogs& dialogs);

    // $XDG_DATA_HOME/quorvin/library, or ~/.local/share/quorvin/library.
    static QString Folder();

    QPushButton* bImport = nullptr;
    QPushButton* bExport = nullptr;
    QPushButton* bWritePatch = nullptr;
    QPushButton* bWriteBank = nullptr;
    QPushButton* bBackup = nullptr;
    QPushButton* bCancel = nullptr;
    QProgressBar* pbProgress = nullptr;

    // "Save Patch", and Return in the name field: the patch shown, under the name typed.
    void Save();
    // A patch chosen in the list goes to the synthesizer's edit buffer and is shown.
    void Audition(const QString& name);
    // The one road by which a patch from the library becomes the patch being edited:
    // loaded into the synthesizer's edit buffer as parameter changes, then shown and
    // sent to the controller as a dump received from the synthesizer is.
    void LoadPatch(const Dw6000Dump& dump);
    void Import();
    void Export();
    void Backup();
    void WritePatch();
    void WriteBank();
    void Cancel();

    bool Busy() const { return backup.has_value() || write.has_value(); }

    // How long an answer from the synthesizer is waited for before asking again.
    int answerTimeoutMs = 1000;

private:
    void CreateControls();
    void Refill();
    QStringList PatchNames() const;
    bool EnsureFolder();
    bool SaveDump(const QString& name, const std::vector<uint8_t>& bytes);
    std::optional<Dw6000Dump> ReadPatch(const QString& name);
    bool SynthPortsOpen(const QString& what);
    void Run(SynthSequence& sequence);
    // After each step of a backup or a write: the programs kept, the progress, the end.
    void AfterStep();
    void SequenceEnded();
    QString BackupFile(int program, bool partial) const;
    QString KeepArrived();
    void BackupEnded(const QString& failed);
    void WriteEnded();
    void SetBusy(bool busy);
    void Progress(int done, int total);

    TfMidi& window;
    Dialogs& dialogs;
    QFileSystemWatcher watcher;
    std::optional<BackupSequence> backup;
    std::optional<WriteSequence> write;
    std::tm backupStarted{};
    int kept = 0;       // programs of the backup looked at for keeping
    QString keepFailed; // why a program of the backup could not be kept
    bool bankWrite = false;
    bool warnedNoOutput = false;
};
