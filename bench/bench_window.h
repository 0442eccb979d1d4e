#pragma once
// What the benchmarks of the real window share: dialogs that count instead of waiting
// for a user, the settings file that chooses the four loopback devices, and the
// controller's set-up file beside it.
#include "app/tf_midi.h"
#include "controller/setup_file_generator.h"
#include "platform/loopback/loopback_midi_services.h"
#include "platform/shell/dialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTimer>

#include <memory>

// A dialog would block the run: none is expected, and any is counted.
class CountingDialogs : public Dialogs {
public:
    explicit CountingDialogs(DialogAnswer answer = DialogAnswer::No) : answer(answer) {}

    int shown = 0;
    DialogAnswer MessageDlg(const QString&, DialogType, DialogButtons) override {
        ++shown;
        return answer;
    }
    void ShowMessage(const QString&) override { ++shown; }
    void ShowErrorBox(const QString&) override { ++shown; }

private:
    DialogAnswer answer;
};

// A run of the window with no display, its folders for Qt's runtime files and for the
// user's data in the run's own folder (Qt says on the terminal when the runtime folder is
// not set). Before the application is made.
inline void UseRunFolder(const QString& folder) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder));
    qputenv("XDG_DATA_HOME", QFile::encodeName(QDir(folder).filePath(QStringLiteral("data"))));
}

// The four loopback devices the settings file below chooses.
inline void AddLoopbackDevices(LoopbackMidiServices& services) {
    services.AddInputDevice("DW In");
    services.AddInputDevice("BCR In");
    services.AddOutputDevice("DW Out");
    services.AddOutputDevice("BCR Out");
}

// Writes the settings file in folder that chooses "DW In", "DW Out", "BCR In" and
// "BCR Out"; false when it cannot be written.
inline bool ChooseLoopbackDevices(const QString& folder) {
    QFile ini(QDir(folder).filePath(IniFileNameFor(QCoreApplication::applicationFilePath())));
    return ini.open(QIODevice::WriteOnly) &&
           ini.write("[MidiDevices]\nInput=DW In\nOutput=DW Out\nCtrlInput=BCR In\n"
                     "CtrlOutput=BCR Out\n") > 0;
}

// Writes the set-up file the editor sends the controller into folder; false when it
// cannot be written.
inline bool WriteSetupFile(const QString& folder) {
    QFile setup(QDir(folder).filePath(QStringLiteral("Quorvin.SYX")));
    const std::vector<uint8_t> bytes = SetupFileBytes();
    return setup.open(QIODevice::WriteOnly) &&
           setup.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())) ==
               qint64(bytes.size());
}

// Lets start-up finish: its queued input pass, its request for the patch and, as no
// synthesizer answers here, the request made once more half a second later; so that no
// message of start-up's is taken for one of the run's.
inline void SettleStartUp(TfMidi& window) {
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    while (window.patchRefetch->isActive())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The window on the four loopback devices, shown and started up; none when its settings
// file cannot be written into folder.
inline std::unique_ptr<TfMidi> ShownLoopbackWindow(Dialogs& dialogs, LoopbackMidiServices& midi,
                                                   const QString& folder) {
    AddLoopbackDevices(midi);
    if (!ChooseLoopbackDevices(folder))
        return nullptr;
    auto window = std::make_unique<TfMidi>(TfMidiServices{dialogs, midi, folder, folder});
    window->show();
    SettleStartUp(*window);
    return window;
}
