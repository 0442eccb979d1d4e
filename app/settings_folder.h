#pragma once
// Where the settings file lives: beside the executable while that folder can be written
// (build/quorvin.INI for build/quorvin, or a folder of the user's own), else in the
// user's configuration folder. An editor installed in a system's program folder (/usr/bin,
// /usr/local/bin) always uses the configuration folder: that folder belongs to the
// system, and a file root's editor left there would belong to no package and outlive
// the program's removal.
#include <QString>

// The folder for the settings file, from what start-up found: the executable's folder,
// whether it is writable, $XDG_CONFIG_HOME (empty when unset) and the home folder. A
// relative $XDG_CONFIG_HOME is ignored, as the XDG base directory rules ask.
QString SettingsFolder(const QString& exeFolder, bool exeFolderWritable,
                       const QString& xdgConfigHome, const QString& home);
