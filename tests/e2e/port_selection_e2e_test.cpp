// The editor started on an INI file naming four JACK ports opens all four, and writes
// them back when SIGTERM ends it.
#include "support/e2e_harness.h"

#include <gtest/gtest.h>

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

} // namespace
