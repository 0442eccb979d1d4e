#pragma once
// The real editor against quorvin-sim on the test's JACK server, shown on an X display
// of the test's own: what every such test needs, started in the order they depend on.
// A test starts the simulator with the options it wants, chooses the simulator's ports
// in the editor's settings and shows the editor.
#include "e2e/shown_editor.h"
#include "support/e2e_harness.h"
#include "support/sim_process.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

class SimEditorTest : public testing::Test {
protected:
    // prefix: the simulator's name before this process's id, told apart from other tests'.
    // screen: the X display's size.
    explicit SimEditorTest(const std::string& prefix, QSize screen = {1280, 1024})
        : name(prefix + std::to_string(getpid())), ports(SimPortsNamed(name)), display(screen) {}

    // quorvin-sim on the test's server with options added to its name, once it is ready.
    void StartSim(const std::vector<std::string>& options = {}) {
        ASSERT_TRUE(jack.Running()) << jack.Output();
        ASSERT_FALSE(display.Name().isEmpty()) << "no X server";
        std::vector<std::string> args = {"--api", "jack", "--name", name};
        args.insert(args.end(), options.begin(), options.end());
        sim.emplace(args);
        ASSERT_TRUE(sim->ReadUntil("ready")) << "quorvin-sim did not start";
    }
    // The editor's settings choose the simulator's four ports, the controller's input
    // "None" unless wanted, and the synthesizer's channel: 1, chosen by the user, unless
    // channel (settings lines) says otherwise.
    void ChooseSimPorts(bool controllerInput = true,
                        const std::string& channel = "SynthChannelSource=chosen\n") {
        editor.WriteIni(DevicesIni(ports.synthOut, ports.synthIn,
                                   controllerInput ? ports.controllerOut : "None",
                                   ports.controllerIn, followPanel) +
                        channel);
    }
    // The editor started on the display.
    void Show() {
        shown.emplace(display, editor.Folder());
        ASSERT_TRUE(shown->Started());
    }

    // Whether the editor follows the synthesizer's panel, asking for its patch while idle.
    bool followPanel = true;
    JackServer jack;
    const std::string name;
    const SimPorts ports;
    std::optional<SimProcess> sim;
    EditorProcess editor; // its folder and INI file, for the editor shown on the display
    XDisplay display;
    std::optional<ShownEditor> shown;
};
