// The library's conversations with the synthesizer through the real window and its
// synthesizer link over JACK, against quorvin-sim: the backup of the 64 programs, a patch
// loaded (and read back), a verified write and a bank write of 64, each the median of
// three runs against its wire floor at MIDI's 31,250 baud (320 µs a byte), and the
// longest gap between two turns of the window's event loop meanwhile.
//   backup: per program a program change (2 bytes), the program's load time, a request
//     (6) and a dump (32)
//   load: 26 parameter changes of 8 bytes, then a request and its dump to see it arrived
//   verified write: the load, the read-back, a write request (7) and its answer (6)
//   bank: 64 verified writes, then each program read back (program change, load time,
//     request, dump)
// Every load here changes all 26 bytes, so the floors are the costliest case.
//
// Its arguments go to quorvin-sim: --load-time MS (20 unless given; 0 for an instrument
// that answers at once), --cable-rate to carry the DW-6000's bytes at MIDI's own rate.
//
// Needs a running JACK server (JACK_DEFAULT_SERVER names it, as for every JACK client;
// "jackd -d dummy" will do) and a built quorvin-sim beside this program's build tree.
#include "app/tf_midi.h"
#include "library/library_sequences.h"
#include "library/patch_library.h"
#include "platform/midi_services/rtmidi_services.h"
#include "platform/shell/dialogs.h"
#include "sim/sim_options.h"
#include "support/tree_paths.h"
#include "synth/synth_link.h"
#include "synth/synth_port.h"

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
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;
constexpr double kByteMs = 10 * 1000.0 / 31250.0;
constexpr int kLoadBytes = kPatchByteCount * 8;
constexpr int kReadBackBytes = 6 + 32;
constexpr int kWriteBytes = kLoadBytes + kReadBackBytes + 7 + 6;
constexpr double kLoadFloorMs = (kLoadBytes + kReadBackBytes) * kByteMs;
constexpr double kWriteFloorMs = kWriteBytes * kByteMs;

// Two patches that differ in every byte, each byte within its rows' bits.
PatchBytes Alternate(int which) {
    PatchBytes patch{};
    for (int byte = 0; byte < kPatchByteCount; ++byte)
        patch[static_cast<std::size_t>(byte)] =
            static_cast<uint8_t>((which == 0 ? 1 : 2) & kRowBits[static_cast<std::size_t>(byte)]);
    return patch;
}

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
    const QStringList simArgs = app.arguments().mid(1);
    std::vector<std::string> given;
    for (const QString& arg : simArgs)
        given.push_back(arg.toStdString());
    double loadMs = 0;
    try {
        const SimOptions simOptions = ParseSimOptions(given);
        loadMs = static_cast<double>(simOptions.synth.loadTime.count());
        std::printf("quorvin-sim: programs load in %.0f ms, %s\n", loadMs,
                    simOptions.cableRate ? "its cable at 31,250 baud" : "MIDI as fast as JACK");
    } catch (const std::invalid_argument& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 2;
    }
    const double backupFloorMs = 64 * (loadMs + (2 + kReadBackBytes) * kByteMs);
    const double bankFloorMs = 64 * (loadMs + (kWriteBytes + 2 + kReadBackBytes) * kByteMs);
    QTemporaryDir folder;
    qputenv("XDG_DATA_HOME", folder.path().toUtf8());

    const QString name = QStringLiteral("qvbench%1").arg(QCoreApplication::applicationPid());
    QProcess sim;
    sim.start(QString::fromStdString(BinaryPath("quorvin-sim")),
              QStringList{"--api", "jack", "--name", name, "--no-input"} + simArgs);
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
                             "in\nCtrlInput=None\nCtrlOutput=None\nSynthChannelSource=chosen\n")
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

        // Three runs of what start begins, each until done holds: the median, its floor, and
        // the longest the event loop was kept from turning meanwhile.
        const auto timed = [&](const char* what, double floorMs,
                               const std::function<void(int)>& start,
                               const std::function<bool()>& done) {
            std::vector<double> runs;
            Clock::duration gap{};
            for (int run = 0; run < 3; ++run) {
                const Clock::time_point began = Clock::now();
                lastTick = began;
                longestGap = {};
                measuring = true;
                start(run);
                while (!done())
                    app.processEvents(QEventLoop::WaitForMoreEvents);
                longestGap = std::max(longestGap, Clock::now() - lastTick);
                measuring = false;
                runs.push_back(Milliseconds(Clock::now() - began));
                gap = std::max(gap, longestGap);
            }
            std::sort(runs.begin(), runs.end());
            std::printf("%-36s median %7.1f ms (runs %.1f, %.1f, %.1f); floor %7.1f ms; %.2f x "
                        "the floor; longest event-loop gap %.2f ms\n",
                        what, runs[1], runs[0], runs[1], runs[2], floorMs, runs[1] / floorMs,
                        Milliseconds(gap));
        };

        timed(
            "backup of 64 programs", backupFloorMs,
            [&](int) {
                // Each backup is a bank of its own, named to the minute.
                for (const QString& file : QDir(TPatchLibrary::Folder()).entryList(QDir::Files))
                    QFile::remove(TPatchLibrary::Folder() + "/" + file);
                window.PatchLibrary->bBackup->click();
            },
            [&] { return !window.PatchLibrary->Busy(); });

        SynthLink& link = window.Synth();
        PatchBytes wanted{};
        timed(
            "load of 26 bytes, read back", kLoadFloorMs,
            [&](int run) {
                wanted = Alternate(run % 2);
                link.Load(wanted, OtherBits::Wanted);
                window.bGetPatchClick();
            },
            [&] { return window.RowsPatch() == wanted; });

        std::optional<WriteSequence> write;
        bool ended = false;
        const auto run = [&](std::vector<WriteJob> jobs, bool bank) {
            ended = false;
            write.emplace(std::move(jobs), link.Held(), bank, link.Address());
            link.Start(*write, 1000, [&] { ended = write->Ended(); });
        };
        timed(
            "verified write of one program", kWriteFloorMs,
            [&](int run_) {
                run({{22, Alternate((run_ + 1) % 2), OtherBits::Wanted}}, false);
            },
            [&] { return ended; });
        if (write->Result() != WriteSequence::Outcome::Written)
            std::printf("  the write did not end written\n");
        timed(
            "verified bank write of 64, read back", bankFloorMs,
            [&](int) {
                std::vector<WriteJob> jobs;
                for (int program = 0; program < 64; ++program)
                    jobs.push_back({program, Alternate(program % 2), OtherBits::Wanted});
                run(std::move(jobs), true);
            },
            [&] { return ended; });
        if (write->Result() != WriteSequence::Outcome::Written || !write->ReadBackDiffers().empty())
            std::printf("  the bank did not end written and read back as written\n");
    }
    sim.terminate();
    sim.waitForFinished();
    return 0;
}
