// A random patch: every row within its range, shown, and sent to both instruments,
// the synthesizer first: the sound before the lights.
#include "platform/loopback/loopback_midi_services.h"
#include "synth_link_fixture.h"
#include "widgets/mbadsr2.h"

#include <QLabel>
#include <QMouseEvent>

#include <set>

namespace {

// Fixture that starts every test with the synthesizer connected, the window open and the start-up
// patch already delivered, so each test sees only the messages its own actions cause.
class RandomiseTest : public SynthLinkTest {
protected:
    void SetUp() override {
        ConnectSynth();
        OpenOn();
        ASSERT_TRUE(ControllerGot(kParamCount)); // the start-up patch
        // Without clearing both outputs here, the start-up patch's kParamCount messages would be
        // counted alongside those of the randomisation under test.
        midi.ClearSent("DW Out");
        midi.ClearSent("BCR Out");
    }

    // Sends a full press and release at (5, 5) in the label's own coordinates straight to Label17,
    // without going through the window's event routing.
    void ClickLabel17() {
        const QPointF at(5, 5);
        QMouseEvent press(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(window->Label17, &press);
        QCoreApplication::sendEvent(window->Label17, &release);
    }

    bool GraphsShown() const {
        return window->VCFadsr->isVisibleTo(window.get()) &&
               window->VCAadsr->isVisibleTo(window.get());
    }

    // Builds a patch from the editor's rows; rows sharing a dumpIndex are summed into one byte, so
    // the result can be compared with the synthesizer's edit buffer.
    Dw6000Patch EditorsPatch() const {
        Dw6000Patch patch{};
        for (const CcParam& param : window->params)
            patch[param.dumpIndex] += uint8_t(param.value);
        return patch;
    }
};

TEST_F(RandomiseTest, EveryRowWithinItsRangeSentSynthesizerFirstAndTheSynthesizerEndsEqual) {
    // Over 20 runs at least two distinct patches must appear, so a randomiser that always draws
    // the same patch fails.
    std::set<Dw6000Patch> patches;
    bool mgAbove3 = false;
    for (int run = 0; run < 20; ++run) {
        SCOPED_TRACE(testing::Message() << "run " << run);
        midi.ClearSent("DW Out");
        midi.ClearSent("BCR Out");
        window->Randomise();
        ASSERT_TRUE(ControllerGot(kParamCount));

        const auto feedback = midi.Sent("BCR Out");
        const auto changes = midi.Sent("DW Out");
        // Each run must send exactly one message per row to each output, no more and no fewer.
        ASSERT_EQ(feedback.size(), std::size_t(kParamCount));
        ASSERT_EQ(changes.size(), std::size_t(kParamCount));
        for (int row = 0; row < kParamCount; ++row) {
            SCOPED_TRACE(testing::Message() << "row " << row);
            const CcParam& param = window->params[row];
            const int32_t plain = param.PlainValue();
            EXPECT_GE(plain, 0);
            EXPECT_LE(plain, kParamRows[row].maxValue);
            if (row == 26 || row == 28) { // MG Delay and MG Osc: 0-31, like the other MG rows
                mgAbove3 = mgAbove3 || plain > 3;
            }
            // Controller feedback is a control change on channel 1 carrying the row's controller
            // number and its plain value.
            EXPECT_EQ(feedback[row].bytes,
                      (Bytes{0xB0, uint8_t(param.bcrController), uint8_t(plain)}));
            // Byte 5 of each synthesizer message carries the row's dump index, and messages come
            // in row order.
            EXPECT_EQ(changes[row].bytes[5], param.dumpIndex);
            // The last synthesizer message is no later than every feedback message, so all
            // synthesizer sends come before any controller send.
            EXPECT_LE(changes.back().time, feedback[row].time);
        }
        // The synthesizer ends holding exactly the patch the editor shows.
        EXPECT_EQ(synth.EditBuffer(), EditorsPatch());
        EXPECT_TRUE(GraphsShown());
        patches.insert(EditorsPatch());
    }
    EXPECT_GT(patches.size(), 1u) << "every run the same patch";
    EXPECT_TRUE(mgAbove3) << "MG Delay and MG Osc never drawn above 3 in 40 draws of 0-31";
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(RandomiseTest, AClickOnTheLabelRandomises) {
    ClickLabel17();
    ASSERT_TRUE(ControllerGot(kParamCount));
    EXPECT_EQ(midi.Sent("BCR Out").size(), std::size_t(kParamCount));
    EXPECT_EQ(midi.Sent("DW Out").size(), std::size_t(kParamCount));
    EXPECT_EQ(synth.EditBuffer(), EditorsPatch());
}

TEST_F(RandomiseTest, AClickOnTheKeyAboveTheLabelRandomises) {
    // Kept so the test can check that the click really changed the synthesizer's patch.
    const Dw6000Patch before = synth.EditBuffer();
    ASSERT_TRUE(ClickLowerKey(kPanelColumns - 1)) << "a widget over the key";
    ASSERT_TRUE(ControllerGot(kParamCount));
    EXPECT_EQ(midi.Sent("DW Out").size(), std::size_t(kParamCount));
    EXPECT_NE(synth.EditBuffer(), before);
    EXPECT_EQ(synth.EditBuffer(), EditorsPatch());
}

TEST_F(RandomiseTest, AFailingSynthesizerOutputEndsTheRunWithTheGraphsShown) {
    // A long send is made to fail; the run must still show one error box, feed the whole patch
    // back to the controller and show the graphs.
    midi.FailNext(LoopbackCall::SendLong, 67);
    ClickLabel17();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, ShownKind::ErrorBox);
    EXPECT_TRUE(ControllerGot(kParamCount))
        << "the controller still shows the patch the screen shows";
    EXPECT_EQ(midi.Sent("BCR Out").size(), std::size_t(kParamCount));
    EXPECT_TRUE(GraphsShown());
}

// Runs on the base fixture, so the setup here is the only setup: no synthesizer output is opened,
// and controller input is turned off.
TEST_F(SynthLinkTest, RandomiseWithTheSynthesizerClosedStillShowsAndFeedsBack) {
    bcrIn = "None"; // nothing but the patch goes to the controller
    OpenOn("None");
    // One label may draw the value its design text shows (lEnc20 shows "20" before any
    // patch); all 35 together cannot, short of a fault.
    const auto texts = [&] {
        QStringList all;
        for (const CcParam& row : window->params)
            all.append(row.label->text());
        return all;
    };
    const QStringList before = texts();
    window->Randomise();
    EXPECT_NE(texts(), before) << "labels keep their design text";
    // With the synthesizer closed, nothing at all goes to its output.
    EXPECT_TRUE(midi.Sent("DW Out").empty());
    ASSERT_TRUE(ControllerGot(kParamCount));
    EXPECT_EQ(midi.Sent("BCR Out").size(), std::size_t(kParamCount));
}

} // namespace
