#include "app/settings_folder.h"

#include <QDir>

QString SettingsFolder(const QString& exeFolder, bool exeFolderWritable,
                       const QString& xdgConfigHome, const QString& home) {
    if (exeFolderWritable)
        return exeFolder;
    const QString configHome = QDir::isAbsolutePath(xdgConfigHome)
                                   ? xdgConfigHome
                                   : QDir(home).filePath(QStringLiteral(".config"));
    return QDir(configHome).filePath(QStringLiteral("quorvin"));
}
