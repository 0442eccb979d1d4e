// The backup of the synthesizer's 64 programs ("Get All 64 Programs") through the real
// window over JACK, against quorvin-sim, which answers at once: its time against the
// wire floor of MIDI's 31,250 baud (per program a program change, 2 bytes, a request, 6,
// and a dump, 32: 40 bytes, 12.8 ms; 819 ms for 64), the median of three runs, and the
// longest gap between two turns of the window's event loop.
//
// Needs a running JACK server (JACK_DEFAULT_SERVER names it, as for every JACK client;
// "jackd -d dummy" will do) and a built quorvin-sim beside this program's build tree.
#include "app/tf_midi.h"
#include "library/patch_library.h"
#include "platform/midi_services/rtmidi_services.h"
#include "platform/shell/dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;
constexpr double kWireFloorMs = 64 * 40 * 10 * 1000.0 / 31250.0;

// Says nothing and answers every question with Yes, so no dialog waits for a user.
class SilentDialogs : public Dialogs {
public:
    DialogAnswer MessageDlg(const QString& text, DialogType, DialogButtons buttons) override {
        last = text;
        return buttons == DialogButtons::YesNo ? DialogAnswer::Yes : DialogAnswer::Ok;
    }
    void ShowMessage(const QString& text) override { last = text; }
    void ShowErrorBox(const QString& message) override { last = message; }
    QString last;
};

double Milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}
} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QTemporaryDir folder;
    qputenv("XDG_DATA_HOME", folder.path().toUtf8());

    const QString name = QStringLiteral("qvbench%1").arg(QCoreApplication::applicationPid());
    QProcess sim;
    sim.start(QStringLiteral(QUORVIN_BINARY_DIR "/quorvin-sim"),
              {"--api", "jack", "--name", name, "--no-input"});
    QByteArray said;
    while (sim.waitForReadyRead(10000) && !said.contains("ready"))
        said += sim.readAllStandardOutput();
    if (!said.contains("ready")) {
        std::fprintf(stderr, "quorvin-sim did not start on JACK: is a JACK server running?\n");
        sim.kill();
        sim.waitForFinished();
        return 1;
    }
    QFile ini(folder.filePath(IniFileNameFor(QCoreApplication::applicationFilePath())));
    if (!ini.open(QIODevice::WriteOnly))
        return 1;
    ini.write(QStringLiteral("[MidiDevices]\nInput=%1-dw-out:DW-6000 out\nOutput=%1-dw-in:DW-6000 "
                             "in\nCtrlInput=None\nCtrlOutput=None\n")
                  .arg(name)
                  .toUtf8());
    ini.close();

    SilentDialogs dialogs;
    RtMidiServices midi;
    {
        TfMidi window(TfMidiServices{dialogs, midi, folder.path(), folder.path()});
        window.show();
        // Let the start-up request's answer come and go.
        for (const auto until = Clock::now() + std::chrono::milliseconds(500);
             Clock::now() < until;)
            app.processEvents(QEventLoop::AllEvents, 10);

        // A timer due every millisecond: the longest wait between two of its ticks is
        // the longest the loop was kept from turning.
        Clock::time_point lastTick = Clock::now();
        Clock::duration longestGap{};
        bool measuring = false;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const Clock::time_point now = Clock::now();
            if (measuring)
                longestGap = std::max(longestGap, now - lastTick);
            lastTick = now;
        });
        ticker.start(1);

        std::vector<double> runs;
        for (int run = 0; run < 3; ++run) {
            const Clock::time_point start = Clock::now();
            lastTick = start;
            measuring = true;
            window.PatchLibrary->bBackup->click();
            while (window.PatchLibrary->Busy())
                app.processEvents(QEventLoop::WaitForMoreEvents);
            // The turn that ended the backup (giving the bank its name) ends here.
            longestGap = std::max(longestGap, Clock::now() - lastTick);
            runs.push_back(Milliseconds(Clock::now() - start));
            measuring = false;
            std::printf("run %d: %.0f ms (%s)\n", run + 1, runs.back(), qPrintable(dialogs.last));
            // Each backup is a bank of its own, named to the minute.
            for (const QString& file : QDir(TPatchLibrary::Folder()).entryList(QDir::Files))
                QFile::remove(TPatchLibrary::Folder() + "/" + file);
        }
        std::sort(runs.begin(), runs.end());
        std::printf("backup of 64 programs over JACK: median %.0f ms; wire floor %.0f ms; "
                    "%.2f x the floor (target at most 1.5 x)\n",
                    runs[1], kWireFloorMs, runs[1] / kWireFloorMs);
        std::printf("longest gap between two event-loop turns during the backups: %.2f ms "
                    "(a 1 ms timer's ticks)\n",
                    Milliseconds(longestGap));
    }
    sim.terminate();
    sim.waitForFinished();
    return 0;
}
