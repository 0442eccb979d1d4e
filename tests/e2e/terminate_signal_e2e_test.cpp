// SIGTERM ends the editor through its shut-down also while start-up waits in a dialog:
// the question about a device remembered for both instruments.
#include "support/e2e_harness.h"

#include <gtest/gtest.h>

namespace {

// In place of the fixture's four: one device chosen for the inputs of both instruments.
TEST_F(EditorOverJack, SigtermDuringAStartUpQuestionEndsTheEditorInOrder) {
    ASSERT_TRUE(jack.Running());
    const std::string shared = ports.AddSource("both-out");
    const std::string toSynth = ports.AddSink("synth-in");
    editor.WriteIni(DevicesIni(shared, toSynth, shared, "None"));
    editor.Start();
    // The synthesizer's ports open first; the question about the controller's input
    // comes right after them.
    ASSERT_TRUE(WaitUntil("the editor to connect the synthesizer's input", [&] {
        return !JackConnections(toSynth).empty();
    })) << editor.Output();
    // Qt's offscreen platform, which has no window manager, says so when a dialog being
    // shown asks for one: the editor's own sign that the question is up. (On a display
    // the editor says nothing.)
    const std::string questionShown = "This plugin does not support propagateSizeHints()\n";
    ASSERT_TRUE(WaitUntil("the start-up question", [&] {
        return editor.Output() == questionShown;
    })) << editor.Output();

    EXPECT_EQ(editor.Terminate(), 0) << editor.Output();
    EXPECT_EQ(editor.Output(), questionShown);
    // Written only by the shut-down: the devices chosen, the donate button and the
    // window's size.
    EXPECT_EQ(editor.ReadIni(),
              DevicesIni(shared, toSynth, shared, "None") +
                  "\n\n[Donate]\nButton=1\n\n\n[Window]\nWidth=946\nHeight=758\n");
}

} // namespace
