// A far end that ends abruptly, as a crashed synthesizer program or an interface pulled
// out mid-stream does: quorvin-sim killed with SIGKILL and started again, three times
// within a few seconds, under a window of the test's own on JACK. The window follows
// without a dialog, asks for the patch again after every restart and, once the
// instruments are back for good, has all four ports connected.
#include "app/tf_midi.h"
#include "platform/midi_services/rtmidi_services.h"
#include "support/e2e_harness.h"
#include "support/scripted_dialogs.h"
#include "support/sim_process.h"
#include "support/temp_folder.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace {

using namespace std::chrono_literals;

// Lets the window handle what comes for a while.
void Pump(std::chrono::milliseconds span) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < span.count())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 10s) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeout.count())
            return false;
        Pump(50ms);
    }
    return true;
}

TEST(AbruptEndOverJack, AnInstrumentKilledAndRestartedIsReconnectedWithoutADialog) {
    JackServer jack;
    ASSERT_TRUE(jack.Running());
    const std::string name = "qvk" + std::to_string(getpid());
    const SimPorts ports = SimPortsNamed(name);
    // The window goes on handling the devices' news while quorvin-sim starts. The window
    // may ask for the patch before quorvin-sim says it is ready: what it says until then
    // is kept.
    const std::string kAsked = "DW-6000: data save request";
    bool asked = false;
    const auto start = [&] {
        auto sim =
            std::make_unique<SimProcess>(std::vector<std::string>{"--api", "jack", "--name", name});
        asked = false;
        EXPECT_TRUE(PumpUntil([&] {
            const auto lines = sim->ReadUntil("ready", 20ms);
            if (lines)
                asked = std::ranges::any_of(
                    *lines, [&](const std::string& line) { return line.rfind(kAsked, 0) == 0; });
            return lines.has_value();
        }));
        return sim;
    };
    const auto allConnected = [&] {
        for (const std::string& port :
             {ports.synthIn, ports.synthOut, ports.controllerIn, ports.controllerOut})
            if (JackConnections(port).empty())
                return false;
        return true;
    };

    std::unique_ptr<SimProcess> sim = start();
    TempFolder folder;
    folder.Write(IniFileNameFor(QCoreApplication::applicationFilePath()),
                 QByteArray::fromStdString(DevicesIni(ports.synthOut, ports.synthIn,
                                                      ports.controllerOut, ports.controllerIn)));
    ScriptedDialogs dialogs;
    RtMidiServices midi("qvk-editor-" + std::to_string(getpid()));
    TfMidi window(TfMidiServices{dialogs, midi, folder.Path(), folder.Path()});
    ASSERT_TRUE(PumpUntil(allConnected));

    // The window meets the ports while JACK takes them away one by one, and asks for the
    // patch again after every restart.
    const auto patchAsked = [&] {
        asked = asked || sim->ReadUntil(kAsked, 20ms).has_value();
        return asked;
    };
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        kill(sim->Pid(), SIGKILL);
        Pump(200ms);
        sim.reset();
        sim = start();
        EXPECT_TRUE(PumpUntil(patchAsked, 3s));
    }
    EXPECT_TRUE(PumpUntil(allConnected));
    for (const ShownDialog& shown : dialogs.shown)
        ADD_FAILURE() << "shown: " << shown.text.toStdString();
}

} // namespace
