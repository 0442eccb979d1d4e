// The controller's messages reaching the window: a parameter's control change edits it
// and goes to the synthesizer only, controller 120 value 1 draws a patch, and everything
// else from the controller changes nothing.
#include "app/synth_link_fixture.h"
#include "controller/controller_echoes.h"
#include "controller/feedback_crossings.h"
#include "history/history_controls.h"
#include "midi/midi_input.h"
#include "midi/midi_output.h"
#include "support/qt_test_main.h"
#include "synth/param_rows.h"

#include <QLabel>
#include <QListWidget>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

// DW-6000 parameter change: F0 42 30 04 41 <parameter> <value> F7.
Bytes ParamChange(uint8_t parameter, uint8_t value) {
    return {0xF0, 0x42, 0x30, 0x04, 0x41, parameter, value, 0xF7};
}

class ControllerInputTest : public SynthLinkTest {
protected:
    ControllerInputTest() {
        OpenOn();
        midi.ClearSent("DW Out");
        midi.ClearSent("BCR Out");
        dialogs.Clear();
    }

    // The messages, as the controller sends them, handled by the window.
    void FromController(const std::vector<Bytes>& messages) {
        for (const Bytes& message : messages)
            midi.Inject("BCR In", message);
        midi.WaitDelivered("BCR In");
        WaitUntil("the controller's input to be empty",
                  [this] { return window->MidiBCtoPC->GetEventCount() == 0; });
        Settle();
    }

    QString Label(int row) const { return window->params[row].label->text(); }
};

TEST_F(ControllerInputTest, AParametersControlChangeEditsItAndGoesToTheSynthesizerOnly) {
    struct Case {
        const char* what;
        Bytes message;
        int row;
        QString label;
        std::vector<Bytes> toSynth;
    };
    const Case cases[] = {
        {"Portamento", {0xB0, 40, 17}, 2, "17", {ParamChange(1, 17)}},
        {"VCF Cutoff at its top", {0xB0, 37, 63}, 6, "63", {ParamChange(5, 63)}},
        {"past maxValue, as the row takes it", {0xB0, 40, 127}, 2, "31", {ParamChange(1, 31)}},
        {"a named row", {0xB0, 30, 1}, kPolarityRow, "Invert", {ParamChange(22, 0x20)}},
    };
    for (const Case& c : cases) {
        midi.ClearSent("DW Out");
        FromController({c.message});
        EXPECT_EQ(Label(c.row), c.label) << c.what;
        EXPECT_EQ(SentTo("DW Out"), c.toSynth) << c.what;
    }
    EXPECT_TRUE(SentTo("BCR Out").empty()) << "nothing echoed to the controller";
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(ControllerInputTest, EverythingElseFromTheControllerChangesNothing) {
    const QString before = Label(2);
    FromController({
        {0xB1, 40, 17}, // Portamento's controller on channel 2
        {0xB0, 39, 17}, // a controller no parameter uses
        {0xB0, 120, 0}, // controller 120, but not value 1
        {0xB0, 120, 2},
        {0x90, 40, 100},                                                    // note on
        {0xC0, 40},                                                         // program change
        {0xE0, 0x00, 0x40},                                                 // pitch bend
        {0xF0, 0x00, 0x20, 0x32, 0x00, 0x15, 0x21, 0x00, 0x00, 0x00, 0xF7}, // a BCL reply
    });
    EXPECT_EQ(Label(2), before);
    EXPECT_TRUE(SentTo("DW Out").empty());
    EXPECT_TRUE(SentTo("BCR Out").empty());
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(ControllerInputTest, Controller120Value1OnAnyChannelDrawsAPatch) {
    for (const uint8_t status : {uint8_t{0xB0}, uint8_t{0xB9}}) {
        midi.ClearSent("DW Out");
        midi.ClearSent("BCR Out");
        FromController({{status, 120, 1}});
        ASSERT_TRUE(ControllerGot(kParamCount)) << int(status);
        EXPECT_EQ(SentTo("BCR Out").size(), std::size_t(kParamCount)) << int(status);
        EXPECT_EQ(SentTo("DW Out").size(), std::size_t(kParamCount)) << int(status);
    }
}

TEST_F(ControllerInputTest, ABurstIsAppliedInArrivalOrder) {
    std::vector<Bytes> burst, expected;
    for (uint8_t value = 1; value <= 40; ++value) {
        burst.push_back({0xB0, 37, value});
        expected.push_back(ParamChange(5, value));
    }
    FromController(burst);
    EXPECT_EQ(SentTo("DW Out"), expected);
    EXPECT_EQ(Label(6), "40");
}

TEST_F(ControllerInputTest, WithTheSynthesizerOutputClosedTheEditIsShownAndNothingSent) {
    window->lbMidiOut->setCurrentRow(window->lbMidiOut->count() - 1); // "None"
    window->lbMidiOutClick();
    FromController({{0xB0, 40, 9}});
    EXPECT_EQ(Label(2), "9");
    EXPECT_TRUE(SentTo("DW Out").empty());
}

// An undo's value for a control crossed a turn of it on the wire: the controller may show
// the undo's value, the synthesizer gets the turn's. Once the control has been still for
// longer than a controller ignores values for a control just turned, the turn's value goes
// back once, so both end on the turn; a turn nothing crossed is still not echoed.
TEST_F(ControllerInputTest, ATurnCrossedByTheEditorsOwnValueIsSentBackOnceTheControlIsStill) {
    constexpr auto kStill = std::chrono::milliseconds(FeedbackCrossings::kStillMs + 50);
    FromController({{0xB0, 37, 20}});
    std::this_thread::sleep_for(kStill);
    Settle();
    EXPECT_TRUE(SentTo("BCR Out").empty());
    window->History->Undo();
    ASSERT_EQ(SentTo("BCR Out"), (std::vector<Bytes>{{0xB0, 37, 0}}));
    midi.ClearSent("BCR Out");
    midi.ClearSent("DW Out");

    FromController({{0xB0, 37, 21}}); // sent by the controller before the undo's value came
    EXPECT_EQ(SentTo("DW Out"), std::vector<Bytes>{ParamChange(5, 21)});
    EXPECT_TRUE(SentTo("BCR Out").empty()) << "the controller would ignore it now";
    EXPECT_TRUE(WaitUntil("the turn's value back to the controller", [&] {
        return SentTo("BCR Out") == std::vector<Bytes>{{0xB0, 37, 21}};
    }));

    // Past a round trip of that value, turns are the controller's own again.
    std::this_thread::sleep_for(std::chrono::milliseconds(FeedbackCrossings::kRoundTripMs + 50));
    midi.ClearSent("BCR Out");
    FromController({{0xB0, 37, 22}});
    std::this_thread::sleep_for(kStill);
    Settle();
    EXPECT_TRUE(SentTo("BCR Out").empty());
    EXPECT_EQ(Label(6), "22");
}

// A value the editor sends while the control has just been turned (an undo pressed right
// after a turn, a patch arriving) may be ignored by the controller: it goes again once
// the control is still.
TEST_F(ControllerInputTest, AValueSentRightAfterATurnGoesAgainOnceTheControlIsStill) {
    FromController({{0xB0, 37, 20}});
    window->History->Undo();
    ASSERT_EQ(SentTo("BCR Out"), (std::vector<Bytes>{{0xB0, 37, 0}}));
    EXPECT_TRUE(WaitUntil("the undo's value once more", [&] {
        return SentTo("BCR Out") == std::vector<Bytes>{{0xB0, 37, 0}, {0xB0, 37, 0}};
    }));
    EXPECT_EQ(Label(6), "0");
}

// The controller's port returns what the editor sends it (a controller in mode S-3, a
// thru): nothing that comes back is answered, neither to the synthesizer nor to the
// controller, and the "Midi" page says so until the port stops returning.
TEST_F(ControllerInputTest, TheEditorsOwnMessagesComingBackAreNotAnswered) {
    bool loop = true;
    midi.Connect("BCR Out", [&](const Bytes& bytes) {
        if (loop)
            midi.Inject("BCR In", bytes);
    });
    const auto* note = window->findChild<QLabel*>(QStringLiteral("lControllerLoop"));
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isHidden());
    window->Randomise();
    ASSERT_TRUE(WaitUntil("the random patch on the controller",
                          [&] { return SentTo("BCR Out").size() >= std::size_t(kParamCount); }));
    midi.WaitDelivered("BCR In");
    Settle();
    const std::vector<Bytes> toSynth = SentTo("DW Out");
    const std::vector<Bytes> toController = SentTo("BCR Out");
    EXPECT_FALSE(note->isHidden());
    EXPECT_EQ(note->accessibleName(), "Feedback loop on the BCR2000's port");
    EXPECT_TRUE(note->text().contains("S-3")) << note->text().toStdString();
    std::this_thread::sleep_for(std::chrono::milliseconds(FeedbackCrossings::kStillMs + 50));
    Settle();
    EXPECT_EQ(SentTo("DW Out"), toSynth);
    EXPECT_EQ(SentTo("BCR Out"), toController);

    // A turn is still the controller's own.
    FromController({{0xB0, 37, 21}});
    EXPECT_EQ(SentTo("DW Out").back(), ParamChange(5, 21));

    loop = false;
    window->Randomise();
    EXPECT_TRUE(WaitUntil("the note gone once the messages do not come back",
                          [&] { return note->isHidden(); }));
}

} // namespace
