// A far end that ends abruptly, as a crashed synthesizer program or an interface pulled
// out mid-stream does: quorvin-sim killed with SIGKILL and started again, three times
// within a few seconds, under a window of the test's own on JACK. The window follows
// without a dialog and, once the instruments are back for good, has all four ports
// connected and the patch fetched again.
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

#include <chrono>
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
    // The window goes on handling the devices' news while quorvin-sim starts.
    const auto start = [&] {
        auto sim =
            std::make_unique<SimProcess>(std::vector<std::string>{"--api", "jack", "--name", name});
        EXPECT_TRUE(PumpUntil([&] { return sim->ReadUntil("ready", 20ms).has_value(); }));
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

    for (int round = 0; round < 3; ++round) {
        // The window meets the ports while JACK takes them away one by one.
        kill(sim->Pid(), SIGKILL);
        Pump(200ms);
        sim.reset();
        sim = start();
        Pump(400ms);
    }
    EXPECT_TRUE(PumpUntil(allConnected));
    EXPECT_TRUE(
        PumpUntil([&] { return sim->ReadUntil("DW-6000: data save request", 50ms).has_value(); }));
    for (const ShownDialog& shown : dialogs.shown)
        ADD_FAILURE() << "shown: " << shown.text.toStdString();
}

} // namespace
