#pragma once
// The "Lib" page: the patch library as a folder of SysEx files, listed, saved into,
// auditioned, imported and exported, and the synthesizer's 64 programs backed up into it
// or written from it. It reads the patch from the session and puts an auditioned one
// through the session's road; everything else it sends the synthesizer goes through the
// synthesizer link. The byte logic and the conversations with the synthesizer are the
// Qt-free core beside it.
#include "library/library_index.h"
#include "library/library_model.h"
#include "library/library_sequences.h"
#include "library/library_trash.h"

#include <QFile>
#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <ctime>
#include <functional>
#include <optional>
#include <vector>

class Dialogs;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTreeView;
class QWidget;
class PatchSession;
class SynthLink;
class TMidiInput;

class TPatchLibrary : public QObject {
    Q_OBJECT
public:
    // The "Lib" page with the three controls the window made on it, and what the
    // library talks to.
    struct Parts {
        QWidget& page;
        QTreeView& list;
        QLineEdit& patchName;
        QPushButton& savePatch;
        PatchSession& session;
        SynthLink& link;
        const TMidiInput& synthIn; // the synthesizer's answers come in here
        // The synthesizer's MIDI channel was seen on it or chosen by the user.
        std::function<bool()> channelConfirmed;
    };

    // Lays out the page, adding its further controls, and lists the library.
    TPatchLibrary(const Parts& parts, Dialogs& dialogs);

    // $XDG_DATA_HOME/quorvin/library, or ~/.local/share/quorvin/library.
    static QString Folder();

    QPushButton* bImport = nullptr;
    QPushButton* bExport = nullptr;
    QPushButton* bWritePatch = nullptr;
    QPushButton* bMorphTarget = nullptr;
    QPushButton* bWriteBank = nullptr;
    QPushButton* bBackup = nullptr;
    QPushButton* bCancel = nullptr;
    QPushButton* bUndoDelete = nullptr;
    QProgressBar* pbProgress = nullptr;
    QLineEdit* eFilter = nullptr;
    // What the last action of the page came to; it stays until the next one.
    QPlainTextEdit* lStatus = nullptr;

    // "Save Patch", and Return in the name field: the patch shown, under the name typed.
    void Save();
    // A patch or a bank's program chosen in the list goes to the synthesizer's edit
    // buffer and is shown.
    void Audition(const LibraryRef& ref);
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
    // A port towards the synthesizer is closed, as when its device went away: a backup or
    // a write running stops at once, keeping what arrived, and says why.
    void SynthPortsLost();
    // F2 or a double click on a name: the file takes the new name; an existing name or
    // one that cannot be a file name is refused and nothing changes.
    void Rename(const QString& from, const QString& to);
    // Del in the list: the chosen entries, patches and banks, go to the desktop's trash.
    void DeleteChosen();
    // The last deletion comes back: "Undo Delete", or Ctrl+Z in the list right after it.
    void UndoDelete();
    // "Morph Target": the chosen patch becomes the far end of the travel from the edit.
    void MarkMorphTarget();

    // A patch of the list one step from the chosen row, in the order the list shows now.
    struct Stepped {
        QString name; // the patch's, or the program's number in its bank
        QString bank; // empty for a patch of its own
        int place;    // 1 for the first patch shown
        int count;    // patches shown
        PatchBytes patch;
    };
    // The patch after (direction +1) or before (-1) the chosen row, chosen in the list
    // without being auditioned; a chosen bank stands before its first program. Nothing
    // past either end, in an empty list, or while a backup or write runs; a file that
    // cannot be read is said on the page and not stepped to.
    std::optional<Stepped> StepChosen(int direction);

    bool Busy() const { return backup.has_value() || write.has_value(); }

    // How long an answer from the synthesizer is waited for before asking again.
    int answerTimeoutMs = 1000;

signals:
    // A patch marked "Morph Target", by its name in the library.
    void MorphTargetMarked(const PatchBytes& patch, const QString& name);

private:
    void CreateControls();
    // Lists the folder again: what changed is read, a slice at a time, and then shown.
    void Refill();
    void ReadSlice();
    void Show();
    void ApplyFilter();
    void Rebuild(const std::function<void()>& change);
    void Say(const QString& text);
    void Choose(const LibraryRef& ref);
    // The row heard as a click on it is: a patch or a bank's program, not a bank.
    void Play(const QModelIndex& at);
    // The chosen rows that are shown, in listing order.
    std::vector<LibraryRef> ChosenRows() const;
    bool eventFilter(QObject* watched, QEvent* event) override;
    QString FileOf(const QString& name) const;
    bool EnsureFolder();
    bool SaveDump(const QString& name, const std::vector<uint8_t>& bytes);
    // The file of an entry as it is now: a patch or a bank, or none (the user is told).
    std::optional<LibraryEntry> ReadEntry(const QString& name);
    std::optional<Dw6000Dump> ReadPatch(const LibraryRef& ref);
    bool SynthPortsOpen(const QString& what);
    // A backup or a bank's read-back changes program on the synthesizer's channel: on one
    // not confirmed, the user is asked to choose a program on its panel first.
    bool ChannelConfirmed(const QString& what);
    void Run(SynthSequence& sequence);
    // After each step of a backup or a write: the programs kept, the progress, the end.
    void AfterStep();
    // changedProgram: the sequence sent program changes.
    void SequenceEnded(bool changedProgram);
    QString BackupFile(bool partial) const;
    QString KeepArrived();
    void BackupEnded(const QString& failed);
    void WriteEnded();
    void SetBusy(bool busy);
    void Progress(int done, int total);

    Parts parts;
    Dialogs& dialogs;
    QFileSystemWatcher watcher;
    LibraryIndex index{QFile::encodeName(Folder()).toStdString()};
    TLibraryModel* model = nullptr;
    QTimer reading;       // the next slice of reading, once the event loop had its turn
    bool unshown = false; // the folder changed since the list was last filled
    TLibraryTrash trash;
    // Ctrl+Z in the list takes back a deletion only while nothing else happened there
    // since: otherwise it is the patch's undo, as everywhere in the window.
    bool deletionIsLast = false;
    // The folder a file was last imported from or exported to; empty before.
    QString fileFolder;
    std::optional<BackupSequence> backup;
    std::optional<WriteSequence> write;
    std::tm backupStarted{};
    int backupTake = 1; // of the minute it started in
    int kept = 0;       // the backup's Kept() when its file was last written
    QString keepFailed; // why a program of the backup could not be kept
    bool bankWrite = false;
    // The programs 11-88 a bank being written lacks, which stay as they are; empty for a
    // whole bank.
    QString bankLacks;
    // The program the synthesizer played as a backup or a bank write began.
    std::optional<int> programBefore;
    // The sequence running was stopped by a port towards the synthesizer closing.
    bool portsLost = false;
    bool warnedNoOutput = false;
};
