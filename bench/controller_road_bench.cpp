// The controller link's two timings.
//
// The encoder road: from a control change handed to the controller input port (the
// moment the driver callback is entered) to the parameter change handed to the
// synthesizer output, through the real window with its parameter table; against a bare
// relay on the same ports that forwards each event as it is, measured in the same run
// with the two roads taking turns, one move every 3 ms as a briskly turned knob sends.
//
// The set-up file: how many messages the shipped file holds and how long
// "Send Sysex to  BCR" takes to send them.
#include "app/tf_midi.h"
#include "bench/bench_window.h"
#include "controller/setup_file_generator.h"
#include "midi/midi_input.h"
#include "midi/midi_output.h"
#include "platform/loopback/loopback_midi_services.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;
constexpr int kMoves = 20000; // half for each road
constexpr auto kSpacing = std::chrono::milliseconds(3);
constexpr uint8_t kCutoffController = 37;

// Loopback services that note when the controller input's driver callback is entered.
class TimedServices : public LoopbackMidiServices {
public:
    uint32_t OpenInput(uint32_t id, MidiDriverCallback callback, void* data,
                       MidiHandle& handle) override {
        if (id != controllerInput)
            return LoopbackMidiServices::OpenInput(id, callback, data, handle);
        portCallback = callback;
        portData = data;
        return LoopbackMidiServices::OpenInput(id, &TimedServices::Trampoline, this, handle);
    }

    uint32_t controllerInput = 0;
    std::vector<Clock::time_point> entered = std::vector<Clock::time_point>(kMoves);
    std::atomic<int> arrivals{0};

private:
    static void Trampoline(MidiHandle handle, uint32_t message, void* self, uintptr_t param1,
                           uintptr_t param2) {
        auto* services = static_cast<TimedServices*>(self);
        if (message == MidiCallbackMessage::kInputData) {
            const int seq = services->arrivals.load(std::memory_order_relaxed);
            if (seq < kMoves)
                services->entered[seq] = Clock::now();
            services->arrivals.store(seq + 1, std::memory_order_release);
        }
        services->portCallback(handle, message, services->portData, param1, param2);
    }

    MidiDriverCallback portCallback = nullptr;
    void* portData = nullptr;
};

struct Figures {
    double p50, p99, max;
};

Figures Summarise(std::vector<double> us) {
    std::sort(us.begin(), us.end());
    return {us[us.size() / 2], us[us.size() * 99 / 100], us.back()};
}

void Print(const char* what, const Figures& f) {
    std::printf("  %-24s p50 %7.1f  p99 %7.1f  max %8.1f\n", what, f.p50, f.p99, f.max);
}
} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir folder;
    TimedServices services;
    services.AddInputDevice("DW In");
    services.controllerInput = services.AddInputDevice("BCR In");
    services.AddOutputDevice("DW Out");
    services.AddOutputDevice("BCR Out");
    {
        QFile setup(folder.filePath("Quorvin.SYX"));
        const std::vector<uint8_t> bytes = SetupFileBytes();
        if (!ChooseLoopbackDevices(folder.path()) || !setup.open(QIODevice::WriteOnly))
            return 1;
        setup.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    }
    CountingDialogs dialogs;
    TfMidi window(TfMidiServices{dialogs, services, folder.path(), folder.path()});
    SettleStartUp(window);

    // Which road the next move takes: even moves the window's, odd ones the relay.
    std::atomic<bool> relay{false};
    const TNotifyEvent windowHandler = window.MidiBCtoPC->OnMidiInput;
    // Where the hand-over to the main thread ends and the road's own work begins, for
    // the move whose output comes next.
    std::vector<Clock::time_point> handling(kMoves);
    std::atomic<int> outputs{0};
    window.MidiBCtoPC->OnMidiInput = [&](QObject* sender) {
        if (const int next = outputs.load(std::memory_order_relaxed); next < kMoves)
            handling[next] = Clock::now();
        if (!relay) {
            windowHandler(sender);
            return;
        }
        while (window.MidiBCtoPC->GetEventCount() > 0) {
            const auto event = window.MidiBCtoPC->GetMidiEvent();
            window.MidiPCToSynth->PutShort(event->StatusByte, event->DataByte1, event->DataByte2);
        }
    };
    std::vector<Clock::time_point> handed(kMoves);
    services.Connect("DW Out", [&](const std::vector<uint8_t>&) {
        const int seq = outputs.load(std::memory_order_relaxed);
        if (seq < kMoves)
            handed[seq] = Clock::now();
        outputs.store(seq + 1, std::memory_order_release);
    });
    services.arrivals = 0;
    outputs = 0;

    // A knob swept up and down over VCF Cutoff's range, one move a slot.
    std::thread knob([&] {
        const Clock::time_point start = Clock::now();
        for (int seq = 0; seq < kMoves; ++seq) {
            std::this_thread::sleep_until(start + seq * kSpacing);
            const int phase = (seq / 2) % 126;
            const uint8_t value = static_cast<uint8_t>(phase < 63 ? phase + 1 : 125 - phase);
            // The move before has long been handled; waiting for it by sleeping leaves
            // the processor to the roads under test.
            while (outputs.load(std::memory_order_acquire) < seq)
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            relay = seq % 2 == 1;
            services.Inject("BCR In", {0xB0, kCutoffController, value});
        }
    });
    while (outputs.load(std::memory_order_acquire) < kMoves)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    knob.join();

    const auto us = [](Clock::duration d) {
        return std::chrono::duration<double, std::micro>(d).count();
    };
    std::vector<double> road[2], handOver[2], work[2];
    for (int seq = 0; seq < kMoves; ++seq) {
        road[seq % 2].push_back(us(handed[seq] - services.entered[seq]));
        // A move taken in the same pass as the one before has no hand-over of its own.
        if (handling[seq] == Clock::time_point{})
            continue;
        handOver[seq % 2].push_back(us(handling[seq] - services.entered[seq]));
        work[seq % 2].push_back(us(handed[seq] - handling[seq]));
    }
    const Figures table = Summarise(road[0]);
    const Figures bare = Summarise(road[1]);

    // The shipped set-up file, sent as the button sends it.
    services.ClearSent("BCR Out");
    const Clock::time_point sendStart = Clock::now();
    window.bLoadBCRClick();
    const double sendMs =
        std::chrono::duration<double, std::milli>(Clock::now() - sendStart).count();
    const std::size_t messages = services.Sent("BCR Out").size();

    std::printf("encoder road, controller input callback to synthesizer output, %d moves each, "
                "one every %lld ms (microseconds)\n",
                kMoves / 2, static_cast<long long>(kSpacing.count()));
    Print("through the table:", table);
    Print("bare relay:", bare);
    std::printf("  ratio table / relay:     p50 %7.2f  p99 %7.2f\n", table.p50 / bare.p50,
                table.p99 / bare.p99);
    std::printf("  of which, callback to the handler and the handler's own work:\n");
    Print("  hand-over, table:", Summarise(handOver[0]));
    Print("  hand-over, relay:", Summarise(handOver[1]));
    Print("  handler, table:", Summarise(work[0]));
    Print("  handler, relay:", Summarise(work[1]));
    std::printf("set-up file: %zu messages, %zu bytes, sent in %.0f ms (%.2f ms a message)\n",
                messages, SetupFileBytes().size(), sendMs, sendMs / double(messages));
    if (dialogs.shown != 0)
        std::printf("warning: %d dialogs were shown during the run\n", dialogs.shown);
    return 0;
}
