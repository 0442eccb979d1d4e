// SIGTERM ends the editor through its shut-down also while start-up waits in a dialog:
// the question about a device remembered for both instruments.
#include "shown_editor.h"
#include "support/e2e_harness.h"

#include <gtest/gtest.h>

namespace {

TEST(EditorOverJack, SigtermDuringAStartUpQuestionEndsTheEditorInOrder) {
    JackServer jack;
    ASSERT_TRUE(jack.Running());
    TestMidiPorts ports;
    const std::string shared = ports.AddSource("both-out");
    const std::string toSynth = ports.AddSink("synth-in");

    EditorProcess editor; // its folder and INI file, for the editor shown on the display
    editor.WriteIni(DevicesIni(shared, toSynth, shared, "None"));
    XDisplay display;
    ShownEditor shown(display, editor.Folder());
    ASSERT_TRUE(shown.Started());
    // The signal comes while the question is on the display.
    ASSERT_TRUE(shown.DialogShown()) << shown.Output();
    // The synthesizer's ports opened before the question about the controller's input.
    EXPECT_FALSE(JackConnections(toSynth).empty());

    EXPECT_EQ(shown.Terminate(), 0) << shown.Output();
    EXPECT_EQ(shown.Output(), "");
    // Written only by the shut-down: the devices chosen, and the donate button.
    EXPECT_EQ(editor.ReadIni(),
              DevicesIni(shared, toSynth, shared, "None") + "\n\n[Donate]\nButton=1\n");
}

} // namespace
