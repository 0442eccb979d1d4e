// The pacing of "Send Sysex to  BCR" without the controller's input, heard at the JACK
// far end: the real editor, shown on an X display of its own, sends the shipped set-up
// file to quorvin-sim's factory-fresh controller several times, and a JACK client beside
// the controller hears when each line went. Printed for each send: the pauses between
// lines (shortest, median); how many fell short of the 10 ms the editor waits, less the
// period in which JACK moves MIDI, and how many of those JACK excused by an xrun it
// reported near them; and the whole send against its floor.
//
// Starts what it needs: a JACK server (or uses the one JACK_DEFAULT_SERVER names), Xvfb,
// quorvin-sim and the editor.
#include "e2e/setup_send.h"
#include "e2e/shown_editor.h"
#include "e2e/sim_readings.h"
#include "support/e2e_harness.h"
#include "support/sim_process.h"

#include <QCoreApplication>
#include <QFile>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kSends = 5;
constexpr double kPauseMs = 10.0;

int Fail(const std::string& why) {
    std::fprintf(stderr, "bench_setup_send_pacing: %s\n", why.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    JackServer jack;
    if (!jack.Running())
        return Fail("no JACK server: " + jack.Output());
    XDisplay display;
    if (display.Name().isEmpty())
        return Fail("no X server (Xvfb)");

    const std::string name = "qvpace" + std::to_string(getpid());
    const SimPorts ports = SimPortsNamed(name);
    SimProcess sim({"--api", "jack", "--name", name});
    if (!sim.ReadUntil("ready"))
        return Fail("quorvin-sim did not start");
    EditorProcess editor;
    editor.WriteIni(DevicesIni(ports.synthOut, ports.synthIn, "None", ports.controllerIn));
    if (!QFile::copy(QString::fromStdString(kSetupFile), editor.Folder() + "/Quorvin.SYX"))
        return Fail("cannot copy the set-up file");
    ShownEditor shown(display, editor.Folder());
    if (!shown.Started())
        return Fail("the editor did not start");
    AwaitStartUp(sim);
    std::vector<std::string> connected;
    const auto found = WaitUntil("the editor to connect the controller's input", [&] {
        return !(connected = JackConnections(ports.controllerIn)).empty();
    });
    if (!found)
        return Fail(found.message());
    ControllerTap tap(name + "-tap", connected.front());
    if (!tap.Open())
        return Fail("cannot tap " + connected.front());
    if (!shown.Click(818, 62)) // the "Midi" tab
        return Fail("cannot click the Midi tab");

    const double period = tap.Milliseconds(tap.Period());
    const double shortest = kPauseMs - period;
    const jack_nframes_t near = 10 * tap.Period();
    std::printf("the shipped set-up file, %d lines, paced at the JACK far end; a pause is short "
                "under %.2f ms (10 ms less a period), an xrun is near within 10 periods "
                "(milliseconds)\n",
                kSetupLines, shortest);
    std::printf(
        "  send  heard  answered  shortest  median  short  short with xrun  whole  floor\n");
    for (int s = 1; s <= kSends; ++s) {
        const auto send = SendSetupFile(shown, sim, tap);
        if (!send)
            return Fail("cannot click \"Send Sysex to  BCR\"");
        std::vector<double> pauses;
        int tooShort = 0, excused = 0;
        for (std::size_t k = 1; k < send->heard.size(); ++k) {
            const jack_nframes_t from = send->heard[k - 1].frame, to = send->heard[k].frame;
            pauses.push_back(tap.Milliseconds(to - from));
            if (pauses.back() < shortest) {
                ++tooShort;
                excused += send->XrunNear(from, to, near) ? 1 : 0;
            }
        }
        std::sort(pauses.begin(), pauses.end());
        const double whole =
            send->heard.empty()
                ? 0.0
                : tap.Milliseconds(send->heard.back().frame - send->heard.front().frame);
        std::printf("  %4d  %5zu  %8zu  %8.2f  %6.2f  %5d  %15d  %5.0f  %5.0f\n", s,
                    send->heard.size(), send->answered.size(),
                    pauses.empty() ? 0.0 : pauses.front(),
                    pauses.empty() ? 0.0 : pauses[pauses.size() / 2], tooShort, excused, whole,
                    (kSetupLines - 1) * kPauseMs - period);
    }
    return shown.Terminate() == 0 ? 0 : Fail("the editor did not end cleanly: " + shown.Output());
}
