// The longest event-loop gap during a fetch through the real window (loopback ports, the
// simulated DW-6000's programs as the answers): from "Get Patch From DW6000" clicked, the
// dump handed to the synthesizer's input, to the 35th control change handed to the
// controller's output. Median and 90th percentile of 200 fetches; the baseline in the
// same run is the longest gap while the loop idles for as long after each, nothing asked
// of it.
#include "bench/bench_window.h"
#include "bench/loop_gap.h"
#include "sim/dw6000_sim.h"

#include <QApplication>
#include <QEventLoop>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;
constexpr int kFetches = 200;

// The value below which share of them lie.
double Quantile(std::vector<double> values, double share) {
    std::sort(values.begin(), values.end());
    return values[std::size_t(share * double(values.size() - 1) + 0.5)];
}
} // namespace

int main(int argc, char** argv) {
    QTemporaryDir folder;
    UseRunFolder(folder.path());
    QApplication application(argc, argv);
    CountingDialogs dialogs(DialogAnswer::Ok);
    LoopbackMidiServices midi;
    const std::unique_ptr<TfMidi> window = ShownLoopbackWindow(dialogs, midi, folder.path());
    if (!window)
        return 1;

    // Each fetch a different program, then as long again with nothing asked of the loop:
    // the gaps a loaded machine makes on its own.
    const Dw6000Sim synth;
    LoopGapMeter meter;
    std::vector<double> fetchGaps, idleGaps, fetchMs;
    for (int i = 0; i < kFetches; ++i) {
        const Dw6000Dump dump = MakeDump(synth.Program(i % Dw6000Sim::kProgramCount));
        midi.ClearSent("BCR Out");
        meter.Start();
        const Clock::time_point start = Clock::now();
        window->bGetPatch->click();
        midi.Inject("DW In", {dump.begin(), dump.end()});
        while (midi.Sent("BCR Out").size() < std::size_t(kParamCount))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const Clock::duration taken = Clock::now() - start;
        fetchGaps.push_back(meter.StopMs());
        fetchMs.push_back(std::chrono::duration<double, std::milli>(taken).count());
        meter.Start();
        const Clock::time_point idleEnd = Clock::now() + taken;
        while (Clock::now() < idleEnd)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        idleGaps.push_back(meter.StopMs());
    }
    std::printf("%d fetches, click to 35th control change: median %.1f ms\n", kFetches,
                Quantile(fetchMs, 0.5));
    std::printf("longest event-loop gap of a fetch: median %.2f ms, 90th percentile %.2f ms; "
                "idle as long: median %.2f ms, 90th percentile %.2f ms; ratio of medians %.1f\n",
                Quantile(fetchGaps, 0.5), Quantile(fetchGaps, 0.9), Quantile(idleGaps, 0.5),
                Quantile(idleGaps, 0.9), Quantile(fetchGaps, 0.5) / Quantile(idleGaps, 0.5));
    return dialogs.shown == 0 ? 0 : 1;
}
