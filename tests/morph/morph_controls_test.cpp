// The slider from the edit to Compare's reference on a real window: reached by the
// keyboard and assistive technology, followed by the synthesizer, kept or left.
#include "app/synth_link_fixture.h"
#include "morph/morph_controls.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include <algorithm>

namespace {

// SetUp connects the synthesizer link, waits for the controller to receive the whole start-up
// patch and keeps it as the reference. It then changes byte 5 through the controller, so the
// synthesizer holds an edit that differs from the reference in that byte alone.
class MorphControlsTest : public SynthLinkTest {
protected:
    void SetUp() override {
        ConnectSynth();
        OpenOn();
        ASSERT_TRUE(ControllerGot(kParamCount)); // the start-up patch: the reference
        reference = synth.EditBuffer();
        // The edit: the cutoff moved on the controller.
        edit = reference;
        // Taking 50 when the reference holds 10, and 10 otherwise, guarantees the edit differs
        // whatever the start-up patch holds.
        edit[5] = reference[5] == 10 ? 50 : 10;
        // Controller 37 carries the new cutoff in through the controller's input; delivery is
        // awaited before checking the synthesizer.
        midi.Inject("BCR In", {0xB0, 37, edit[5]});
        midi.WaitDelivered("BCR In");
        ASSERT_TRUE(WaitUntil("the edit in the synthesizer", [&] { return Holds(edit); }));
    }

    // sendEvent delivers the key to the slider synchronously, so the slider has moved by the time
    // Key returns.
    void Key(Qt::Key key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(Controls().sMorph, &press);
    }
    bool Holds(const Dw6000Patch& patch) { return synth.EditBuffer() == patch; }
    TMorphControls& Controls() { return *window->Morph; }

    Dw6000Patch reference{};
    Dw6000Patch edit{};
};

TEST_F(MorphControlsTest, TheKeysMoveTheSliderItsValueIsToldAndTheSynthesizerFollows) {
    QSlider* slider = Controls().sMorph;
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(slider);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Morph from A to B"));
    // Nothing marked in the library: the fetched patch is end B before the first move.
    EXPECT_EQ(Controls().lMorphB->text(), QStringLiteral("B: Compare reference"));

    Key(Qt::Key_Right);
    EXPECT_EQ(slider->value(), 1);
    EXPECT_EQ(accessible->valueInterface()->currentValue().toInt(), 1);
    EXPECT_EQ(Controls().lMorphB->text(), QStringLiteral("B: Compare reference"));
    Key(Qt::Key_End);
    EXPECT_TRUE(WaitUntil("the reference in the synthesizer", [&] { return Holds(reference); }));
    Key(Qt::Key_Home);
    EXPECT_TRUE(WaitUntil("the edit in the synthesizer", [&] { return Holds(edit); }));
}

// Each case moves the slider to end B, the reference, then ends the morph a different way. Leave
// and undo put the edit back without adding a history step; Keep adopts the reference as one step.
// Each way returns the slider to 0 and sends the travel encoder its reset exactly once.
TEST_F(MorphControlsTest, LeaveAndUndoPutTheEditBackKeepIsOneStep) {
    const std::size_t steps = window->Session().History().UndoCount();
    struct Case {
        const char* name;
        std::function<void()> end;
        const Dw6000Patch& after;
        std::size_t addedSteps;
    };
    const Case cases[] = {
        {"Leave", [&] { Controls().bMorphLeave->click(); }, edit, 0},
        {"undo", [&] { window->Session().Undo(); }, edit, 0},
        {"Keep", [&] { Controls().bMorphKeep->click(); }, reference, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Key(Qt::Key_End);
        ASSERT_TRUE(
            WaitUntil("the reference in the synthesizer", [&] { return Holds(reference); }));
        EXPECT_TRUE(Controls().bMorphKeep->isEnabled());
        // Clearing the record first makes the count below see only what ending the morph sent.
        midi.ClearSent("BCR Out");
        c.end();
        EXPECT_TRUE(
            WaitUntil("the end's patch in the synthesizer", [&] { return Holds(c.after); }));
        EXPECT_EQ(Controls().sMorph->value(), 0);
        const std::vector<Bytes> toController = SentTo("BCR Out");
        EXPECT_EQ(std::count(toController.begin(), toController.end(), Bytes{0xB0, 60, 0}), 1)
            << "the travel encoder back at A";
        EXPECT_EQ(window->Session().History().UndoCount(), steps + c.addedSteps);
    }
}

} // namespace
