// The program: set the title, create the main window, run until it closes.
#include "app/settings_folder.h"
#include "app/tf_midi.h"
#include "platform/midi_services/rtmidi_services.h"
#include "platform/shell/application.h"
#include "platform/shell/dialogs.h"
#include "platform/shell/terminate_signals.h"

#include <QDir>
#include <QFileInfo>

#include <exception>

int main(int argc, char** argv) {
    // The program takes no command-line options: Qt sees the program name only.
    (void)argc;
    int qtArgc = 1;
    QtDialogs dialogs;
    Application application(qtArgc, argv, dialogs);
    try {
        application.SetTitle(QStringLiteral("Quorvin"));
#ifndef _WIN32
        // Before the window, whose start-up may wait in a dialog: a signal then still
        // ends the program through its shut-down.
        TerminateSignals terminateSignals;
#endif
        RtMidiServices midiServices;
        const QString exeFolder = QFileInfo(Application::ExeName()).absolutePath();
        const QString iniFolder =
            SettingsFolder(exeFolder, QFileInfo(exeFolder).isWritable(),
                           qEnvironmentVariable("XDG_CONFIG_HOME"), QDir::homePath());
        // The settings file is made by its first write; a folder that cannot be made
        // shows up as that write's failure, naming the file.
        QDir().mkpath(iniFolder);
        // The shipped set-up file, where the package installs it relative to the program.
        const QString dataFolder =
            QDir::cleanPath(exeFolder + u'/' + QStringLiteral(QUORVIN_DATA_FROM_BIN));
        TfMidi window(
            TfMidiServices{dialogs, midiServices, iniFolder, QDir::currentPath(), dataFolder});
#ifndef _WIN32
        terminateSignals.SetWindow(window);
#endif
        window.show();
        application.Run();
    } catch (...) {
        ShowException(dialogs, std::current_exception());
    }
    return 0;
}
