// Browsing a big library from the controller, through the real window on loopback ports
// with the simulated DW-6000 behind its output: 10,000 patches in 200 bank files of 50.
// Each figure is the median of its runs:
//   a step: from the controller's "next" press handed to its input to the first parameter
//     change of the new patch handed to the synthesizer's output, each step alone, the
//     wire free. Baseline, in the same run and taking turns with the steps: a turn of
//     "VCF Cutoff" from its control change to its parameter change, the road every edit
//     takes.
//   a burst: 20 presses 5 ms apart, faster than the wire carries whole patches: the
//     parameter changes sent, against 20 whole patches, and whether the synthesizer ends
//     on the last patch stepped to.
#include "app/tf_midi.h"
#include "bench/bench_window.h"
#include "bench/timed_synth.h"
#include "controller/controller_input_match.h"
#include "library/syx_file.h"
#include "platform/loopback/loopback_midi_services.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeView>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;
constexpr int kFiles = 200;
constexpr int kPerFile = 50;
constexpr int kRuns = 31;
constexpr int kBurst = 20;
constexpr auto kBurstGap = std::chrono::milliseconds(5);
constexpr auto kQuiet = std::chrono::milliseconds(100); // the step has ended
constexpr uint8_t kCutoffController = 37;

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Every byte differs from the patch before and after: a step is a whole patch's changes.
Dw6000Dump Patch(int n) {
    PatchBytes patch{};
    for (int i = 0; i < kPatchByteCount; ++i)
        patch[std::size_t(i)] = uint8_t((n * 7 + i * 13 + n / 128) & 0x7F);
    return MakeDump(patch);
}

// "Bank 001" ... "Bank 200", 50 programs each.
bool PutBanks(const QString& folder) {
    if (!QDir().mkpath(folder))
        return false;
    for (int f = 0; f < kFiles; ++f) {
        SyxBank bank;
        for (int p = 0; p < kPerFile; ++p)
            bank.programs.push_back({p, Patch(f * kPerFile + p)});
        const std::vector<uint8_t> bytes = WriteSyxBank(bank);
        QFile file(folder + QStringLiteral("/Bank %1.syx").arg(f + 1, 3, 10, QLatin1Char('0')));
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())) < 0)
            return false;
    }
    return true;
}
} // namespace

int main(int argc, char** argv) {
    QTemporaryDir folder;
    UseRunFolder(folder.path());
    QApplication app(argc, argv);
    LoopbackMidiServices services;
    AddLoopbackDevices(services);
    if (!ChooseLoopbackDevices(folder.path()) || !WriteSetupFile(folder.path()) ||
        !PutBanks(folder.filePath("data/quorvin/library")))
        return 1;
    TimedSynth timed(services); // each parameter change handed to "DW Out"
    CountingDialogs dialogs;
    TfMidi window(TfMidiServices{dialogs, services, folder.path(), folder.path()});
    SettleStartUp(window);
    while (window.lbLib->model()->rowCount() < kFiles)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const auto runUntilQuiet = [&] { timed.RunUntilQuiet(kQuiet); };
    const std::vector<uint8_t> next = {0xB0, kBrowseNextController, kButtonOnValue};

    std::vector<double> stepMs, baselineMs;
    for (int run = 0; run < kRuns; ++run) {
        timed.Clear();
        const Clock::time_point pressed = Clock::now();
        services.Inject("BCR In", next);
        runUntilQuiet();
        stepMs.push_back(Ms(timed.Sent().front() - pressed));
        timed.Clear();
        const Clock::time_point turned = Clock::now();
        services.Inject("BCR In", {0xB0, kCutoffController, uint8_t(run % 2 ? 10 : 50)});
        runUntilQuiet();
        baselineMs.push_back(Ms(timed.Sent().front() - turned));
    }
    // Leave, then the burst from the patch left.
    services.Inject("BCR In", {0xB0, kBrowseLeaveController, kButtonOnValue});
    runUntilQuiet();
    timed.Clear();
    std::thread presses([&] {
        const Clock::time_point start = Clock::now();
        for (int k = 0; k < kBurst; ++k) {
            std::this_thread::sleep_until(start + k * kBurstGap);
            services.Inject("BCR In", next);
        }
    });
    presses.join();
    // The last press waits for the wire at most a whole patch's time.
    for (const Clock::time_point end = Clock::now() + 4 * kQuiet; Clock::now() < end;)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    runUntilQuiet();
    const std::size_t burstChanges = timed.Sent().size();
    // The chosen row's patch: the runs' steps and the burst's from the first program on.
    const int last = kRuns + kBurst - 1;
    const bool endsOnLast = timed.synth.EditBuffer() == PatchOfDump(Patch(last));

    const double step = Median(stepMs);
    const double base = Median(baselineMs);
    std::printf("browse steps, %d patches in %d banks, %d steps (medians)\n", kFiles * kPerFile,
                kFiles, kRuns);
    std::printf("  press to first parameter change %8.2f ms  (target under 20)\n", step);
    std::printf("  baseline: a turn to its change  %8.2f ms  (ratio %.1f)\n", base, step / base);
    std::printf("  burst of %d presses %d ms apart: %zu changes (whole patches: %d), ends on "
                "the last: %s\n",
                kBurst, int(kBurstGap.count()), burstChanges, kBurst * kPatchByteCount,
                endsOnLast ? "yes" : "no");
    std::printf("  dialogs shown                   %8d\n", dialogs.shown);
    return 0;
}
