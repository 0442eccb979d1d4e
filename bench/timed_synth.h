#pragma once
// The simulated DW-6000 behind the loopback's "DW Out" and "DW In", for the benchmarks of
// the real window: it answers as the instrument does, and the time each message reached
// it is kept. Messages arrive on the loopback's thread, the times are read on the main
// thread.
#include "platform/loopback/loopback_midi_services.h"
#include "sim/dw6000_sim.h"

#include <QCoreApplication>

#include <chrono>
#include <mutex>
#include <vector>

class TimedSynth {
public:
    using Clock = std::chrono::steady_clock;

    explicit TimedSynth(LoopbackMidiServices& services) {
        services.Connect("DW Out", [this, &services](const std::vector<uint8_t>& bytes) {
            const Clock::time_point now = Clock::now();
            {
                const std::lock_guard lock(sentLock);
                sent.push_back(now);
            }
            for (const auto& reply : synth.Receive(bytes.data(), bytes.size()))
                services.Inject("DW In", reply);
        });
    }

    // When each message since the last Clear reached the synthesizer.
    std::vector<Clock::time_point> Sent() {
        const std::lock_guard lock(sentLock);
        return sent;
    }
    void Clear() {
        const std::lock_guard lock(sentLock);
        sent.clear();
    }
    // Runs the event loop until a message has come and none has for `quiet`.
    void RunUntilQuiet(Clock::duration quiet) {
        for (;;) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            const std::lock_guard lock(sentLock);
            if (!sent.empty() && Clock::now() - sent.back() > quiet)
                return;
        }
    }

    Dw6000Sim synth;

private:
    std::mutex sentLock;
    std::vector<Clock::time_point> sent;
};
