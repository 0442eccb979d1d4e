// "Find Instruments" over JACK against quorvin-sim (DW-6000 on channel 5) among 20
// outputs: the simulator's two, a thru and 17 devices that answer nothing. Each run is
// timed from the button to the ports chosen, in three parts: opening a port on every
// device (the search's own set-up), the search itself (waiting for replies, and the
// replies' way), and closing its ports until the ports found are chosen. The baseline, in the same
// run, is the same search among the simulator's two outputs alone. Medians of five runs each, and
// the wire floor of the bytes that pass at MIDI's 31,250 baud (320 µs a byte). Also the
// longest event-loop gap of each search, from the button to the ports chosen.
//
// Needs a running JACK server (JACK_DEFAULT_SERVER names it, as for every JACK client;
// "jackd -d dummy" will do) and a built quorvin-sim beside this program's build tree.
#include "bench/bench_window.h"
#include "bench/loop_gap.h"
#include "instrument_finder/instrument_finder.h"
#include "platform/midi_services/rtmidi_services.h"
#include "support/jack_far_end.h"
#include "support/jack_thru.h"
#include "support/tree_paths.h"

#include <QApplication>
#include <QEventLoop>
#include <QProcess>
#include <QWidget>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;
constexpr double kByteMs = 10 * 1000.0 / 31250.0;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Times {
    double opening = 0;
    double waiting = 0;
    double closing = 0;
    double longestGap = 0;
    bool found = false;
};

// One search: the time Find() takes to open the ports and send the first requests, then
// the time to the ports chosen.
Times Search(TInstrumentFinder& finder, bool& chosen, FoundPorts& found) {
    chosen = false;
    LoopGapMeter meter;
    meter.Start();
    const Clock::time_point start = Clock::now();
    finder.Find();
    const Clock::time_point opened = Clock::now();
    QEventLoop loop;
    while (finder.Searching())
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    const Clock::time_point searched = Clock::now();
    while (!chosen)
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    const Clock::time_point end = Clock::now();
    return {Ms(opened - start), Ms(searched - opened), Ms(end - searched), meter.StopMs(),
            found.form == SysexForm::Plain &&
                std::ranges::all_of(found.names, [](const auto& n) { return n.has_value(); })};
}
} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string own = std::to_string(getpid());
    const QString name = QStringLiteral("qvbfind%1").arg(getpid());
    QProcess sim;
    sim.start(QString::fromStdString(BinaryPath("quorvin-sim")),
              {"--api", "jack", "--name", name, "--no-input", "--channel", "5"});
    QByteArray said;
    while (sim.waitForReadyRead(10000) && !said.contains("ready"))
        said += sim.readAll();
    if (!said.contains("ready")) {
        std::fprintf(stderr, "quorvin-sim did not start on JACK: is a JACK server running?\n");
        return 1;
    }

    CountingDialogs dialogs;
    RtMidiServices services;
    QWidget panel;
    bool chosen = false;
    FoundPorts found;
    TInstrumentFinder finder(panel, dialogs, services,
                             {[] { return PortChoices{}; }, [] {},
                              [&](const FoundPorts& ports) {
                                  found = ports;
                                  chosen = true;
                              },
                              [] { return 4; }},
                             nullptr);

    constexpr int kRuns = 5;
    const auto runs = [&](const char* what) {
        std::vector<double> opening, waiting, closing, gaps;
        bool all = true;
        for (int run = 0; run < kRuns; ++run) {
            const Times times = Search(finder, chosen, found);
            opening.push_back(times.opening);
            waiting.push_back(times.waiting);
            closing.push_back(times.closing);
            gaps.push_back(times.longestGap);
            all = all && times.found;
        }
        std::printf("%-34s opening %7.1f ms, search %7.1f ms, closing %6.1f ms, longest "
                    "event-loop gap %6.1f ms%s\n",
                    what, Median(opening), Median(waiting), Median(closing), Median(gaps),
                    all ? "" : "  (NOT FOUND in every run)");
        return Median(waiting);
    };
    const double baseline = runs("2 outputs (the simulator's):");
    double twenty = 0;
    {
        JackThru thru("qvbfind-thru-" + own);
        std::vector<std::unique_ptr<FarEnd>> silent;
        for (int i = 0; i < 17; ++i)
            silent.push_back(
                std::make_unique<FarEnd>("qvbfind-silent" + std::to_string(i) + "-" + own));
        twenty = runs("20 outputs (+ a thru, 17 silent):");
    }
    // Per output the two requests (4 + 8 bytes); the replies (5 and 20); the controller
    // asked again (8 + 20); the synthesizer's data save request and dump (6 + 32).
    const auto floor = [](int outputs) { return (outputs * 12 + 25 + 28 + 38) * kByteMs; };
    std::printf("wire floor: 2 outputs %.1f ms, 20 outputs %.1f ms\n", floor(2), floor(20));
    std::printf("search among 20 less the wire floor: %.1f ms (target <= 1000); ratio to the "
                "baseline of 2 outputs: %.2f\n",
                twenty - floor(20), twenty / baseline);
    sim.terminate();
    sim.waitForFinished(5000);
    return 0;
}
