// The patch road: from a 32-byte dump handed to the synthesizer's input port to the
// 35th feedback control change handed to the controller's output, with every label and
// both envelope graphs updated on the way, and on to the last repaint of the window it
// asked for. Its floor is the 35 pauses of 1 ms that space the feedback; the same run
// also measures what 35 such pauses take on this machine, and counts the paints of the
// panel picture, whose 35 lit controls are to be painted in one. The window is measured
// at its design size and at its largest on a 1920 by 1080 screen, taking turns; and,
// as a user resizes it by hand, a step of a few pixels to its repaint.
#include "app/tf_midi.h"
#include "bench/bench_window.h"
#include "platform/loopback/loopback_midi_services.h"
#include "sim/dw6000_sim.h"
#include "widgets/controller_face.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;
using Ms = std::chrono::duration<double, std::milli>;
constexpr int kWarmUp = 10;
constexpr int kDecodes = 250;
constexpr int kTurn = 26; // decodes at one size before the other's turn
constexpr int kResizeSteps = 200;
constexpr double kFloorMs = 35.0;
const QSize kDesignSize(946, 758);
const QSize kLargest(1920, 1050); // maximized below a title bar

std::vector<uint8_t> Dump(const Dw6000Patch& patch) {
    const Dw6000Dump dump = MakeDump(patch);
    return {dump.begin(), dump.end()};
}

// Processor time the calling thread has used: the work of a decode without its pauses.
double ThreadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Counts the paints a widget receives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget& widget) { widget.installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint;
        return false;
    }
    int paints = 0;
};

struct Summary {
    double p50, p99, max;
};
Summary Summarise(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    const auto at = [&](double q) { return ms[std::size_t(q * double(ms.size() - 1) + 0.5)]; };
    return {at(0.50), at(0.99), ms.back()};
}

void Print(const char* what, const Summary& s) {
    std::printf("%-36s p50 %6.2f ms (%.3f x floor)  p99 %6.2f ms (%.3f x floor)  max %6.2f ms "
                "(%.3f x floor)\n",
                what, s.p50, s.p50 / kFloorMs, s.p99, s.p99 / kFloorMs, s.max, s.max / kFloorMs);
}

// What the decodes at one window size took.
struct Road {
    std::vector<double> feedback; // dump in -> 35th feedback out
    std::vector<double> repaint;  // dump in -> the last repaint done
    double cpuMs = 0;
    double cpuWithPaintsMs = 0;
    int picturePaints = 0;
};
} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QTemporaryDir folder;
    CountingDialogs dialogs(DialogAnswer::Ok);
    LoopbackMidiServices midi;
    AddLoopbackDevices(midi);
    if (!ChooseLoopbackDevices(folder.path()))
        return 1;

    TfMidi window(TfMidiServices{dialogs, midi, folder.path(), folder.path()});
    window.show();
    QCoreApplication::processEvents();

    // Every decode a different program, so every label and picture has something to do;
    // the sizes take turns, a run of decodes each, the repaint that a resize asks for
    // done before the run.
    const Dw6000Sim synth;
    PaintCounter pictureCounter(*window.Wallpaper1);
    Road roads[2];
    int counted[2] = {0, 0};
    for (int i = 0; i < 2 * (kWarmUp + kDecodes); ++i) {
        const int size = i / kTurn % 2;
        if (i % kTurn == 0) {
            window.resize(size == 0 ? kDesignSize : kLargest);
            for (int pass = 0; pass < 5; ++pass)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        Road& road = roads[size];
        const bool measured = counted[size]++ >= kWarmUp;
        const std::vector<uint8_t> dump = Dump(synth.Program(i % Dw6000Sim::kProgramCount));
        midi.ClearSent("BCR Out");
        pictureCounter.paints = 0;
        const double cpuBefore = ThreadCpuMs();
        const Clock::time_point handed = Clock::now();
        midi.Inject("DW In", dump);
        std::vector<LoopbackMidiServices::SentMessage> sent;
        while ((sent = midi.Sent("BCR Out")).size() < std::size_t(kParamCount))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const double cpuDecode = ThreadCpuMs() - cpuBefore;
        // The paints the decode asked for, painted.
        QCoreApplication::processEvents();
        const Clock::time_point repainted = Clock::now();
        if (measured) {
            road.feedback.push_back(Ms(sent.back().time - handed).count());
            road.repaint.push_back(Ms(repainted - handed).count());
            road.cpuMs += cpuDecode;
            road.cpuWithPaintsMs += ThreadCpuMs() - cpuBefore;
            road.picturePaints += pictureCounter.paints;
        }
    }

    // A window resized by hand: steps of a few pixels, each to its repaint done, the
    // patch of the last decode shown.
    std::vector<double> resizes;
    for (int i = 0; i < kResizeSteps; ++i) {
        const Clock::time_point start = Clock::now();
        window.resize(kDesignSize + QSize(8, 6) * (i % 40));
        QCoreApplication::processEvents();
        resizes.push_back(Ms(Clock::now() - start).count());
    }

    // What the pauses alone cost here: 35 sleeps of 1 ms, back to back.
    std::vector<double> pauses;
    for (int i = 0; i < kDecodes; ++i) {
        const Clock::time_point start = Clock::now();
        for (int row = 0; row < kParamCount; ++row)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        pauses.push_back(Ms(Clock::now() - start).count());
    }

    std::printf("patch road over the loopback service, %d decodes at each size, floor %.0f ms\n",
                kDecodes, kFloorMs);
    for (int size = 0; size < 2; ++size) {
        const Road& road = roads[size];
        const QSize at = size == 0 ? kDesignSize : kLargest;
        std::printf("window %dx%d\n", at.width(), at.height());
        Print("  dump in -> 35th feedback out", Summarise(road.feedback));
        Print("  dump in -> last repaint done", Summarise(road.repaint));
        std::printf("  main thread's processor time per decode: %.2f ms, its paints too: %.2f ms\n",
                    road.cpuMs / kDecodes, road.cpuWithPaintsMs / kDecodes);
        std::printf("  paints of the panel picture per decode: %.2f\n",
                    double(road.picturePaints) / kDecodes);
    }
    std::printf("last repaint, largest / design size (p50): %.3f\n",
                Summarise(roads[1].repaint).p50 / Summarise(roads[0].repaint).p50);
    const Summary resize = Summarise(resizes);
    std::printf(
        "a resize step of 8x6 pixels to its repaint: p50 %.2f ms  p99 %.2f ms  max %.2f ms\n",
        resize.p50, resize.p99, resize.max);
    Print("35 pauses of 1 ms alone", Summarise(pauses));
    if (dialogs.shown != 0)
        std::printf("unexpected: %d dialogs shown\n", dialogs.shown);
    return 0;
}
