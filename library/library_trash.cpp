/*
 * Moves files to the desktop trash in groups and brings the newest group back on undo. Delete
 * trashes each path in order, stops at the first failure, and pushes one step recording where each
 * file came from and where it went; Undo pops that step and renames each file back. Steps form a
 * stack, so undo goes newest first.
 */
#include "library/library_trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// "<name> (restored).syx", then "(restored 2)", ... : the first that is free.
QString FreePlaceBeside(const QString& path) {
    const QFileInfo info(path);
    const QString stem =
        info.dir().filePath(info.completeBaseName() + QStringLiteral(" (restored"));
    // A file without a suffix gets no trailing dot.
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    // This only ends on a free name: "a.syx" gives "a (restored).syx", then "a (restored 2).syx",
    // and so on.
    for (int n = 1;; ++n) {
        const QString candidate = stem +
                                  (n == 1 ? QString() : QLatin1Char(' ') + QString::number(n)) +
                                  QLatin1Char(')') + suffix;
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

// The desktop's record of where a trashed file came from: it goes once the file is back,
// so the trash does not show a file it no longer holds.
void ForgetTrashRecord(const QString& inTrash) {
    const QFileInfo info(inTrash);
    // The record sits in the trash's info folder beside its files folder; whether removing it
    // works is not checked.
    QFile::remove(info.dir().filePath(QStringLiteral("../info/") + info.fileName() +
                                      QStringLiteral(".trashinfo")));
}

} // namespace

QString TLibraryTrash::Delete(const QStringList& paths) {
    std::vector<Trashed> step;
    QString failed;
    for (const QString& path : paths) {
        QFile file(path);
        if (!file.moveToTrash()) {
            failed = QStringLiteral("Cannot move ") + path + QStringLiteral(" to the trash: ") +
                     file.errorString() + QStringLiteral(". It was not deleted.");
            // Files trashed before the failure stay trashed and are still kept as one step for
            // undo.
            break;
        }
        // After a successful moveToTrash, fileName() is the file's path inside the trash.
        step.push_back({path, file.fileName()});
    }
    if (!step.empty())
        steps.push_back(std::move(step));
    return failed;
}

QStringList TLibraryTrash::Undo(QString& failed) {
    failed.clear();
    QStringList back;
    if (steps.empty())
        return back;
    // The step is dropped even if some files fail to return; those stay in the trash and are named
    // in failed.
    const std::vector<Trashed> step = std::move(steps.back());
    steps.pop_back();
    for (const Trashed& file : step) {
        const QString target =
            QFileInfo::exists(file.original) ? FreePlaceBeside(file.original) : file.original;
        if (QFile::rename(file.inTrash, target)) {
            ForgetTrashRecord(file.inTrash);
            back.append(target);
        } else {
            failed += (failed.isEmpty() ? QString() : QStringLiteral(", ")) + file.inTrash;
        }
    }
    if (!failed.isEmpty())
        failed = QStringLiteral("Cannot bring back from the trash: ") + failed;
    return back;
}
