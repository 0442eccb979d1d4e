// A full turn of the travel encoder, 128 positions from the edit (a random patch) to
// Compare's reference and back, through the real window with the simulated DW-6000
// behind its output: the time from the last encoder event handed to the controller input
// to the last parameter change handed to the synthesizer output, against the wire time
// of that last step (its parameter changes x 2.56 ms) plus 5 ms. Baseline, in the same
// run and taking turns with the travels: one step on its own, the wire free, from its
// encoder event to its first parameter change: the road every step takes.
#include "app/tf_midi.h"
#include "bench/bench_window.h"
#include "bench/timed_synth.h"
#include "platform/loopback/loopback_midi_services.h"
#include "session/morph.h"

#include <QApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;
constexpr int kRuns = 9;                                   // turns each way
constexpr auto kEventGap = std::chrono::microseconds(700); // a fast spin
constexpr auto kQuiet = std::chrono::milliseconds(150);    // the travel has ended
constexpr uint8_t kMorphController = 60;

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}
} // namespace

int main(int argc, char** argv) {
    QTemporaryDir folder;
    UseRunFolder(folder.path());
    QApplication app(argc, argv);
    LoopbackMidiServices services;
    AddLoopbackDevices(services);
    if (!ChooseLoopbackDevices(folder.path()) || !WriteSetupFile(folder.path()))
        return 1;
    TimedSynth timed(services); // each parameter change handed to "DW Out"
    const Dw6000Sim& synth = timed.synth;
    CountingDialogs dialogs;
    TfMidi window(TfMidiServices{dialogs, services, folder.path(), folder.path()});
    SettleStartUp(window);
    const auto runUntilQuiet = [&] { timed.RunUntilQuiet(kQuiet); };
    const Dw6000Patch reference = synth.EditBuffer();
    // The edit: a random patch; the reference stays the patch fetched at start.
    services.Inject("BCR In", {0xB0, 120, 1});
    runUntilQuiet();
    const Dw6000Patch edit = synth.EditBuffer();
    int wrongEnds = 0;

    std::vector<double> lastStepMs, targetMs, messages, baselineMs;
    for (int run = 0; run < 2 * kRuns; ++run) {
        const bool up = run % 2 == 0;
        timed.Clear();
        Clock::time_point lastEvent;
        std::thread knob([&] {
            const Clock::time_point start = Clock::now();
            for (int p = 0; p <= kMorphLast; ++p) {
                std::this_thread::sleep_until(start + p * kEventGap);
                lastEvent = Clock::now();
                services.Inject("BCR In",
                                {0xB0, kMorphController, uint8_t(up ? p : kMorphLast - p)});
            }
        });
        runUntilQuiet();
        knob.join();
        wrongEnds += synth.EditBuffer() != (up ? reference : edit);
        {
            const std::vector<Clock::time_point> sent = timed.Sent();
            // The last step's parameter changes go out together.
            std::size_t first = sent.size() - 1;
            while (first > 0 && sent[first] - sent[first - 1] < std::chrono::microseconds(300))
                --first;
            const double k = double(sent.size() - first);
            lastStepMs.push_back(Ms(sent.back() - lastEvent));
            targetMs.push_back(k * 2.56 + 5);
            messages.push_back(double(sent.size()));
        }

        // The baseline: one step on its own, over the middle where the named rows switch,
        // the wire free; then back where the turn ended.
        for (const uint8_t position : {uint8_t(63), uint8_t(64), uint8_t(up ? kMorphLast : 0)}) {
            timed.Clear();
            const Clock::time_point turned = Clock::now();
            services.Inject("BCR In", {0xB0, kMorphController, position});
            runUntilQuiet();
            if (position == 64)
                baselineMs.push_back(Ms(timed.Sent().front() - turned));
        }
    }
    const double last = Median(lastStepMs);
    const double base = Median(baselineMs);
    std::printf("morph turn, %d full turns of %d positions one every %.1f ms (medians)\n",
                2 * kRuns, kMorphLast + 1,
                std::chrono::duration<double, std::milli>(kEventGap).count());
    std::printf("  parameter changes a turn       %8.0f\n", Median(messages));
    std::printf("  last event to last change      %8.2f ms\n", last);
    std::printf("  target (last step's wire + 5) %8.2f ms\n", Median(targetMs));
    std::printf("  baseline: one step alone       %8.2f ms  (ratio %.1f)\n", base, last / base);
    std::printf("  turns not ending on their end  %8d\n", wrongEnds);
    std::printf("  dialogs shown                  %8d\n", dialogs.shown);
    return 0;
}
