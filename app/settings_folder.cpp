/*
 * Picks the settings file's folder: the executable's own folder when it is writable and not a
 * system program folder, otherwise a "quorvin" folder under the user's configuration folder.
 */
#include "app/settings_folder.h"

#include <QDir>

#include <algorithm>
#include <array>

namespace {

// The program folders of the system's prefixes, /usr and /usr/local, and the folders
// that a merged /usr links to them.
bool IsSystemProgramFolder(const QString& folder) {
    static const std::array<QString, 8> kFolders{QStringLiteral("/bin"),
                                                 QStringLiteral("/sbin"),
                                                 QStringLiteral("/usr/bin"),
                                                 QStringLiteral("/usr/sbin"),
                                                 QStringLiteral("/usr/games"),
                                                 QStringLiteral("/usr/local/bin"),
                                                 QStringLiteral("/usr/local/sbin"),
                                                 QStringLiteral("/usr/local/games")};
    // Cleaning drops a trailing slash and "." segments, so "/usr/bin/" and "/usr/./bin" both match
    // "/usr/bin". Only exact folders match, so a subfolder such as "/usr/bin/tools" does not.
    const QString clean = QDir::cleanPath(folder);
    return std::find(kFolders.begin(), kFolders.end(), clean) != kFolders.end();
}

} // namespace

QString SettingsFolder(const QString& exeFolder, bool exeFolderWritable,
                       const QString& xdgConfigHome, const QString& home) {
    if (exeFolderWritable && !IsSystemProgramFolder(exeFolder))
        return exeFolder;
    // An empty or relative value falls back to the home folder: "" or "cfg" with home "/home/a"
    // gives "/home/a/.config/quorvin".
    const QString configHome = QDir::isAbsolutePath(xdgConfigHome)
                                   ? xdgConfigHome
                                   : QDir(home).filePath(QStringLiteral(".config"));
    return QDir(configHome).filePath(QStringLiteral("quorvin"));
}
