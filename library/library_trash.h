#pragma once
// Library files deleted from the "Lib" page go to the desktop's trash, never straight
// away, and the deletions can be taken back, last first. A file that cannot go to the
// trash stays where it is.
#include <QString>
#include <QStringList>

#include <vector>

class TLibraryTrash {
public:
    // Moves the files to the trash as one step to take back. Stops at the first file that
    // cannot go; empty when all went, else the message for the user.
    QString Delete(const QStringList& paths);
    bool CanUndo() const { return !steps.empty(); }
    // Deletions that can be taken back.
    std::size_t Steps() const { return steps.size(); }
    // Brings the files of the last step back where they were; a file whose place was
    // taken meanwhile comes back beside it as "<name> (restored)". The paths they came
    // back to; failed names the files that could not come back (they stay in the trash).
    QStringList Undo(QString& failed);

private:
    struct Trashed {
        QString original;
        QString inTrash;
    };
    std::vector<std::vector<Trashed>> steps;
};
