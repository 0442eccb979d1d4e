#pragma once
// Where the settings file lives: beside the executable while that folder can be written
// (build/quorvin.INI for build/quorvin), else in the user's configuration folder, since
// an installed program's folder (/usr/bin) belongs to the system.
#include <QString>

// The folder for the settings file, from what start-up found: whether the executable's
// folder is writable, $XDG_CONFIG_HOME (empty when unset) and the home folder. A
// relative $XDG_CONFIG_HOME is ignored, as the XDG base directory rules ask.
QString SettingsFolder(const QString& exeFolder, bool exeFolderWritable,
                       const QString& xdgConfigHome, const QString& home);
