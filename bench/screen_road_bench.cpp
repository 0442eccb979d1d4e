// The screen road: from a wheel event over a value label ("VCF Cutoff") to the
// parameter change handed to the synthesizer output and the control change handed to
// the controller output; beside it, in the same run and taking turns, the encoder road
// from a control change injected at the controller input (delivered on the driver's
// thread, as a real port would) to the parameter change.
//
// Then wheel bursts of 100 notches, 80 up and 20 down from 0, so only the last notch
// gives the last value (43): all notches queued at once, and one notch a millisecond
// from another thread, as the window system would hand over a very fast wheel. Each
// burst is timed from its last notch to the moment both outputs have its last value.
#include "app/tf_midi.h"
#include "bench/bench_window.h"
#include "platform/loopback/loopback_midi_services.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;
constexpr int kSteps = 1000; // half for each road
constexpr int kBursts = 20;
constexpr int kCutoffRow = 6;
constexpr uint8_t kCutoffController = 37;
constexpr int kUp = 80, kDown = 20;

struct Figures {
    double p50, p99, max;
};

Figures Summarise(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return {values[values.size() / 2], values[values.size() * 99 / 100], values.back()};
}

void Print(const char* what, const Figures& f, const char* unit) {
    std::printf("  %-34s p50 %8.1f  p99 %8.1f  max %8.1f %s\n", what, f.p50, f.p99, f.max, unit);
}

void PostNotch(QLabel& label, int delta) {
    const QPointF at(3, 3);
    QCoreApplication::postEvent(&label,
                                new QWheelEvent(at, at, QPoint(), QPoint(0, delta), Qt::NoButton,
                                                Qt::NoModifier, Qt::NoScrollPhase, false));
}

// When the output was last handed a message, and whether its value byte (at index) was
// value.
std::pair<Clock::time_point, bool> LastSent(const LoopbackMidiServices& services,
                                            const char* output, std::size_t index, uint8_t value) {
    const auto sent = services.Sent(output);
    if (sent.empty())
        return {Clock::time_point::max(), false};
    return {sent.back().time,
            sent.back().bytes.size() > index && sent.back().bytes[index] == value};
}

void RunUntil(const std::function<bool()>& done) {
    const auto end = Clock::now() + std::chrono::seconds(5);
    while (!done() && Clock::now() < end)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

double Us(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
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
    SettleStartUp(window);
    QLabel& cutoff = *window.params[kCutoffRow].label;
    const auto value = [&] { return window.params[kCutoffRow].PlainValue(); };

    // Single steps, the two roads taking turns, the cutoff swept up and down.
    std::vector<double> screenSynth, screenController, encoder;
    for (int step = 0; step < kSteps; ++step) {
        services.ClearSent("DW Out");
        services.ClearSent("BCR Out");
        const int phase = (step / 2) % 126;
        const int target = phase < 63 ? phase + 1 : 125 - phase;
        const Clock::time_point start = Clock::now();
        if (step % 2 == 0) {
            PostNotch(cutoff, target > value() ? 120 : -120);
            RunUntil([&] {
                return services.Sent("DW Out").size() == 1 && services.Sent("BCR Out").size() == 1;
            });
            screenSynth.push_back(Us(services.Sent("DW Out").at(0).time - start));
            screenController.push_back(Us(services.Sent("BCR Out").at(0).time - start));
        } else {
            services.Inject("BCR In", {0xB0, kCutoffController, uint8_t(target)});
            RunUntil([&] { return services.Sent("DW Out").size() == 1; });
            encoder.push_back(Us(services.Sent("DW Out").at(0).time - start));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }

    // Bursts: the time from the last notch to both instruments having its value.
    const uint8_t last = kUp - kDown - (kUp - 63);
    std::vector<double> queued, spaced, queuedSent, spacedSent;
    for (int burst = 0; burst < 2 * kBursts; ++burst) {
        const bool threaded = burst % 2 == 1;
        window.Session().Apply(PatchChange::Row(kCutoffRow, 0), ChangeSource::Controller);
        const Clock::time_point settled = Clock::now() + std::chrono::milliseconds(20);
        RunUntil([&] { return Clock::now() >= settled; });
        services.ClearSent("DW Out");
        services.ClearSent("BCR Out");
        const Clock::time_point begin = Clock::now();
        std::atomic<int64_t> lastNotch{0};
        std::atomic<bool> wheelDone{false};
        const auto notch = [&](int k) {
            PostNotch(cutoff, k < kUp ? 120 : -120);
            lastNotch = Clock::now().time_since_epoch().count();
        };
        const auto turn = [&] {
            for (int k = 0; k < kUp + kDown; ++k) {
                if (threaded)
                    std::this_thread::sleep_until(begin + k * std::chrono::milliseconds(1));
                notch(k);
            }
            wheelDone = true;
        };
        std::thread wheel;
        if (threaded)
            wheel = std::thread(turn);
        else
            turn();
        // Done when the wheel has stopped, the label shows the last value and both
        // outputs were last handed it.
        const auto arrived = [&] {
            return wheelDone && value() == last && LastSent(services, "DW Out", 6, last).second &&
                   LastSent(services, "BCR Out", 2, last).second;
        };
        RunUntil(arrived);
        if (wheel.joinable())
            wheel.join();
        if (!arrived()) {
            std::printf("error: a burst did not end on its last value\n");
            return 1;
        }
        const Clock::time_point lastAt{Clock::duration(lastNotch.load())};
        const Clock::time_point reached = std::max(LastSent(services, "DW Out", 6, last).first,
                                                   LastSent(services, "BCR Out", 2, last).first);
        (threaded ? spaced : queued).push_back(std::max(0.0, Us(reached - lastAt)) / 1000.0);
        (threaded ? spacedSent : queuedSent).push_back(double(services.Sent("DW Out").size()));
    }

    std::printf("screen road and encoder road, VCF Cutoff, %d steps each (microseconds)\n",
                kSteps / 2);
    Print("wheel event to synthesizer:", Summarise(screenSynth), "us");
    Print("wheel event to controller:", Summarise(screenController), "us");
    Print("control change to synthesizer:", Summarise(encoder), "us");
    std::printf("wheel bursts of %d notches (%d up, %d down from 0, last value %d), %d each,\n"
                "last notch to both outputs holding the last value (milliseconds)\n",
                kUp + kDown, kUp, kDown, last, kBursts);
    Print("all queued at once:", Summarise(queued), "ms");
    Print("one a millisecond:", Summarise(spaced), "ms");
    Print("  parameter changes sent, at once:", Summarise(queuedSent), "");
    Print("  parameter changes sent, spaced:", Summarise(spacedSent), "");
    if (dialogs.shown != 0)
        std::printf("warning: %d dialogs were shown during the run\n", dialogs.shown);
    return 0;
}
