// The editor started on an INI file naming four JACK ports opens all four, and writes
// them back when SIGTERM ends it; every start connects them, as one client.
#include "support/e2e_harness.h"
#include "synth/dw6000_sysex.h"

#include <QtGlobal>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

TEST_F(EditorOverJack, OpensTheFourRememberedPortsAndRemembersThemAtTheEnd) {
    ASSERT_TRUE(jack.Running());
    const auto& [fromSynth, fromController, toSynth, toController] = four;
    const std::string devices = four.Ini();
    editor.Start();

    for (const std::string& port : {fromSynth, fromController, toSynth, toController})
        EXPECT_TRUE(WaitUntil("the editor to connect " + port,
                              [&] { return !JackConnections(port).empty(); }))
            << port << " was not connected; the editor said: " << editor.Output();

    EXPECT_EQ(editor.Terminate(), 0) << editor.Output();
    EXPECT_EQ(editor.Output(), "");
    EXPECT_EQ(editor.ReadIni().substr(0, devices.size()), devices);
    for (const std::string& port : {fromSynth, toSynth})
        EXPECT_TRUE(JackConnections(port).empty()) << port;
}

// Start after start, the four remembered ports are ports of one client named after the
// editor's process, each connected to its device and to nothing else, and the synthesizer
// is asked for its patch. QUORVIN_STARTS sets how many starts (5 unless set):
// scripts/test runs it under JACK 2 and under PipeWire, where ports once stayed
// unconnected in most starts.
TEST_F(EditorOverJack, EveryStartConnectsTheFourAsOneClientAndAsksForThePatch) {
    const int starts = qEnvironmentVariableIsSet("QUORVIN_STARTS")
                           ? std::max(1, qEnvironmentVariableIntValue("QUORVIN_STARTS"))
                           : 5;
    const auto& [fromSynth, fromController, toSynth, toController] = four;
    const auto dumpRequest = [](const MidiMessage& message) {
        return std::ranges::equal(message, kDumpRequestMsg);
    };
    for (int start = 1; start <= starts; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        const auto askedBefore = std::ranges::count_if(ports.Received(toSynth), dumpRequest);
        editor.Start();
        const std::string client = "Quorvin-" + std::to_string(editor.Pid()) + ":";
        const auto connectedToEditor = [&](const std::string& port) {
            const std::vector<std::string> far = JackConnections(port);
            return far.size() == 1 && far[0].rfind(client, 0) == 0;
        };
        for (const std::string& port : {fromSynth, fromController, toSynth, toController})
            EXPECT_TRUE(WaitUntil("the editor to connect " + port,
                                  [&] { return connectedToEditor(port); }))
                << port << " is connected to " << testing::PrintToString(JackConnections(port))
                << "; the editor said: " << editor.Output();
        EXPECT_TRUE(ports.WaitFor(toSynth, [&](const std::vector<MidiMessage>& received) {
            return std::ranges::count_if(received, dumpRequest) > askedBefore;
        })) << "no dump request; the editor said: "
            << editor.Output();
        ASSERT_EQ(editor.Terminate(), 0) << editor.Output();
        ASSERT_FALSE(HasFailure());
    }
}

} // namespace
