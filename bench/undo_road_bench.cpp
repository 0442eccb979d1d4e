// An undo's road next to the encoder road, through the real window on loopback ports.
//
// The encoder road: a control change injected into the controller input (handed to the
// loopback's delivery thread, as a driver's) to the parameter change handed to the
// synthesizer output. The undo's road: Ctrl+Z handed to Qt as a key press of the window
// (matched to its shortcut, the history stepped back, the restore's messages
// built) to the parameter change that puts the old value back. The two take turns, a
// move then its undo, so every undo restores one row with one parameter change.
#include "app/tf_midi.h"
#include "bench/bench_window.h"
#include "platform/loopback/loopback_midi_services.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;
constexpr int kRounds = 2000;
constexpr uint8_t kCutoffController = 37;

void Print(const char* what, std::vector<double> us) {
    std::sort(us.begin(), us.end());
    std::printf("  %-18s p50 %7.1f  p99 %7.1f  max %8.1f\n", what, us[us.size() / 2],
                us[us.size() * 99 / 100], us.back());
}
} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir folder;
    LoopbackMidiServices services;
    AddLoopbackDevices(services);
    if (!ChooseLoopbackDevices(folder.path()))
        return 1;
    CountingDialogs dialogs;
    TfMidi window(TfMidiServices{dialogs, services, folder.path(), folder.path()});
    window.show();
    window.activateWindow();
    SettleStartUp(window);
    if (QApplication::activeWindow() != &window) {
        std::fprintf(stderr, "bench_undo_road: the window did not take the keyboard\n");
        return 1;
    }

    std::atomic<int> outputs{0};
    Clock::time_point handed;
    services.Connect("DW Out", [&](const std::vector<uint8_t>&) {
        handed = Clock::now();
        outputs.fetch_add(1, std::memory_order_release);
    });
    const auto waitFor = [&](int count) {
        while (outputs.load(std::memory_order_acquire) < count)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    };
    const auto us = [](Clock::duration d) {
        return std::chrono::duration<double, std::micro>(d).count();
    };

    std::vector<double> encoder, undo;
    for (int round = 0; round < kRounds; ++round) {
        const int before = outputs.load();
        const Clock::time_point moved = Clock::now();
        services.Inject("BCR In", {0xB0, kCutoffController, uint8_t(1 + round % 62)});
        waitFor(before + 1);
        encoder.push_back(us(handed - moved));

        const Clock::time_point pressed = Clock::now();
        QTest::keyPress(&window, Qt::Key_Z, Qt::ControlModifier);
        waitFor(before + 2);
        undo.push_back(us(handed - pressed));
        QTest::keyRelease(&window, Qt::Key_Z, Qt::ControlModifier);
    }

    std::printf("to the synthesizer's parameter change, %d of each (microseconds)\n", kRounds);
    Print("encoder road:", encoder);
    Print("undo's road:", undo);
    if (dialogs.shown != 0)
        std::printf("warning: %d dialogs were shown during the run\n", dialogs.shown);
    return 0;
}
