// Undo, redo and compare on a real window with the simulated DW-6000 behind its output,
// from the keys, the captions and the controller's buttons: what each sends to both
// instruments and what the window shows.
#include "widgets/panel_geometry.h"
#include "app/synth_link_fixture.h"
#include "history/history_controls.h"
#include "widgets/controller_face.h"

#include <QLabel>
#include <QMouseEvent>
#include <QShortcut>

#include <algorithm>

namespace {

class HistoryControlsTest : public SynthLinkTest {
protected:
    void SetUp() override {
        ConnectSynth();
        OpenOn();
        ASSERT_TRUE(ControllerGot(kParamCount)); // the start-up patch
        startPatch = synth.EditBuffer();
        Clear();
    }

    void Clear() {
        midi.ClearSent("DW Out");
        midi.ClearSent("BCR Out");
    }

    void FromController(const Bytes& bytes) {
        midi.Inject("BCR In", bytes);
        midi.WaitDelivered("BCR In");
        Settle();
    }

    // The key as the user presses it: the window's shortcut for it.
    void Press(const QKeySequence& key) {
        for (QShortcut* shortcut : window->findChildren<QShortcut*>())
            if (shortcut->key() == key) {
                emit shortcut->activated();
                Settle();
                return;
            }
        ADD_FAILURE() << "no shortcut " << key.toString().toStdString();
    }

    static void Click(QLabel* label) {
        const QPointF at(3, 3);
        QMouseEvent release(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(label, &release);
    }

    // A cutoff that differs from the start patch's.
    uint8_t OtherCutoff() const { return startPatch[5] == 10 ? 20 : 10; }

    THistoryControls& History() { return *window->History; }

    Dw6000Patch startPatch{};
};

TEST_F(HistoryControlsTest, ATurnUndoneByTheKeyPutsBackTheSynthesizersByteTheRingAndTheLabel) {
    const uint8_t old = startPatch[5];
    FromController({0xB0, 37, OtherCutoff()});
    ASSERT_EQ(synth.EditBuffer()[5], OtherCutoff());
    Clear();

    Press(QKeySequence(Qt::CTRL | Qt::Key_Z));
    EXPECT_EQ(SentTo("DW Out"),
              (std::vector<Bytes>{{0xF0, 0x42, 0x30, 0x04, 0x41, 0x05, old, 0xF7}}));
    EXPECT_EQ(SentTo("BCR Out"), (std::vector<Bytes>{{0xB0, 37, old}}));
    EXPECT_EQ(synth.EditBuffer(), startPatch);
    EXPECT_EQ(window->lEnc37->text(), QString::number(old));

    for (const QKeySequence& redo :
         {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)}) {
        Press(redo);
        EXPECT_EQ(synth.EditBuffer()[5], OtherCutoff()) << redo.toString().toStdString();
        EXPECT_EQ(window->lEnc37->text(), QString::number(OtherCutoff()));
        Press(QKeySequence(Qt::CTRL | Qt::Key_Z));
    }
}

TEST_F(HistoryControlsTest, TheStartUpPatchIsWhereUndoStopsNothingIsSent) {
    Press(QKeySequence(Qt::CTRL | Qt::Key_Z));
    EXPECT_TRUE(SentTo("DW Out").empty());
    EXPECT_TRUE(SentTo("BCR Out").empty());
    EXPECT_EQ(synth.EditBuffer(), startPatch);
}

TEST_F(HistoryControlsTest, AnEditLostToAProgramChangeComesBackByUndoAsAWholePatch) {
    FromController({0xB0, 37, OtherCutoff()});
    const Dw6000Patch edited = synth.EditBuffer();
    // A program on the synthesizer's panel: it announces it and is asked for the patch.
    for (const Bytes& announce : synth.SelectProgram(9))
        FromSynth(announce);
    ASSERT_TRUE(WaitUntil("the window to show the synthesizer's edit buffer",
                          [&] { return window->lEnc37->text().toInt() == synth.EditBuffer()[5]; }));
    ASSERT_TRUE(WaitUntil("two steps to undo", [&] { return History().Model().UndoCount() == 2; }));
    ASSERT_NE(synth.EditBuffer(), edited);
    Clear();

    // The DW-6000 loads no dump, and tells nothing of its panel's edits: every byte goes
    // as a parameter change, those the two programs share too.
    Click(History().lUndo);
    std::vector<Bytes> expected;
    for (int byte = 0; byte < kPatchByteCount; ++byte)
        expected.push_back({0xF0, 0x42, 0x30, 0x04, 0x41, uint8_t(byte), edited[byte], 0xF7});
    EXPECT_EQ(SentTo("DW Out"), expected);
    EXPECT_EQ(synth.EditBuffer(), edited);
    EXPECT_EQ(window->lEnc37->text(), QString::number(OtherCutoff()));
}

// An undo made while a dump is on its way: the dump answers a request sent before the
// undo, so it carries the value the undo replaced. The undo stands, on the screen and in
// the synthesizer.
TEST_F(HistoryControlsTest, AnUndoMadeWhileAPatchIsOnItsWayIsNotUndoneByIt) {
    const uint8_t old = startPatch[5];
    std::vector<Bytes> held; // the synthesizer's answers, handed over when the test says
    midi.Connect("DW Out", [&](const Bytes& bytes) {
        for (const Bytes& reply : synth.Receive(bytes.data(), bytes.size()))
            held.push_back(reply);
    });
    FromController({0xB0, 37, OtherCutoff()});
    window->bGetPatchClick();
    ASSERT_TRUE(WaitUntil("the answer held", [&] { return held.size() == 1; }));
    Press(QKeySequence(Qt::CTRL | Qt::Key_Z));
    ASSERT_EQ(synth.EditBuffer()[5], old);

    FromSynth(held.front()); // it still holds the turned cutoff
    EXPECT_EQ(window->lEnc37->text(), QString::number(old));
    EXPECT_EQ(synth.EditBuffer()[5], old);
}

TEST_F(HistoryControlsTest, TheControllersButtonsUndoAndRedoOnThePressOnly) {
    FromController({0xB0, 37, OtherCutoff()});
    FromController({0xB0, 102, 0}); // a release does nothing
    EXPECT_EQ(synth.EditBuffer()[5], OtherCutoff());
    FromController({0xB0, 102, 127});
    EXPECT_EQ(synth.EditBuffer(), startPatch);
    FromController({0xB0, 103, 127});
    EXPECT_EQ(synth.EditBuffer()[5], OtherCutoff());
    Click(History().lUndo);
    EXPECT_EQ(synth.EditBuffer(), startPatch);
    Click(History().lRedo);
    EXPECT_EQ(synth.EditBuffer()[5], OtherCutoff());
}

TEST_F(HistoryControlsTest, TheKeysDrawnAboveTheCaptionsActAsTheCaptions) {
    FromController({0xB0, 37, OtherCutoff()});
    struct Case {
        const char* key;
        int column;
        std::function<bool()> done;
    };
    const Case cases[] = {
        {"Undo", 4, [&] { return synth.EditBuffer() == startPatch; }},
        {"Redo", 5, [&] { return synth.EditBuffer()[5] == OtherCutoff(); }},
        {"Compare", 6, [&] { return History().Model().Comparing(); }},
        {"Compare again", 6, [&] { return !History().Model().Comparing(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        ASSERT_TRUE(ClickLowerKey(c.column)) << "a widget over the key";
        EXPECT_TRUE(c.done());
    }
    // Pressed on the key and let go elsewhere, as a click taken back: nothing.
    ASSERT_TRUE(ClickLowerKey(6, QPointF(3, 3)));
    EXPECT_FALSE(History().Model().Comparing());
    EXPECT_EQ(synth.EditBuffer()[5], OtherCutoff());
}

TEST_F(HistoryControlsTest, CompareSendsWhatDiffersFromTheReferenceLightsTheButtonAndAnEditEndsIt) {
    FromController({0xB0, 37, OtherCutoff()});
    const Dw6000Patch edited = synth.EditBuffer();
    const QColor plain = History().lCompare->palette().color(QPalette::Window);
    Clear();

    Press(QKeySequence(Qt::CTRL | Qt::Key_B));
    EXPECT_EQ(SentTo("DW Out"),
              (std::vector<Bytes>{{0xF0, 0x42, 0x30, 0x04, 0x41, 0x05, startPatch[5], 0xF7}}));
    EXPECT_EQ(SentTo("BCR Out"), (std::vector<Bytes>{{0xB0, 37, startPatch[5]}, {0xB0, 104, 127}}));
    EXPECT_EQ(synth.EditBuffer(), startPatch);
    EXPECT_NE(History().lCompare->palette().color(QPalette::Window), plain);
    EXPECT_EQ(History().lCompare->accessibleDescription(), "comparing");
    EXPECT_TRUE(window->Wallpaper1->ButtonShown(kLowerButtonRow, 6)) << "the picture's key";

    Clear();
    Click(History().lCompare);
    EXPECT_EQ(SentTo("DW Out"),
              (std::vector<Bytes>{{0xF0, 0x42, 0x30, 0x04, 0x41, 0x05, OtherCutoff(), 0xF7}}));
    EXPECT_EQ(synth.EditBuffer(), edited);
    EXPECT_EQ(SentTo("BCR Out"), (std::vector<Bytes>{{0xB0, 37, OtherCutoff()}, {0xB0, 104, 0}}));
    EXPECT_EQ(History().lCompare->palette().color(QPalette::Window), plain);
    EXPECT_FALSE(window->Wallpaper1->ButtonShown(kLowerButtonRow, 6));

    // Compare from the controller's latched button, then an edit on the reference: the
    // comparison ends, the button goes dark, and the stashed edit is one undo away.
    FromController({0xB0, 104, 127});
    EXPECT_EQ(synth.EditBuffer(), startPatch);
    Clear();
    FromController({0xB0, 38, uint8_t(startPatch[6] == 3 ? 4 : 3)});
    EXPECT_FALSE(History().Model().Comparing());
    // The turn may come back too, when it follows the start-up patch within a round trip.
    const std::vector<Bytes> toController = SentTo("BCR Out");
    ASSERT_FALSE(toController.empty());
    EXPECT_EQ(toController.back(), (Bytes{0xB0, 104, 0}));
    EXPECT_EQ(std::ranges::count_if(toController, [](const Bytes& m) { return m[1] == 104; }), 1);
    Press(QKeySequence(Qt::CTRL | Qt::Key_Z));
    EXPECT_EQ(synth.EditBuffer(), edited);
}

TEST_F(HistoryControlsTest, CompareWithoutAReferenceTurnsTheControllersButtonBackOff) {
    Close();
    midi.Connect("DW Out", [](const Bytes&) {}); // a synthesizer that never answers
    OpenOn();
    Clear();
    FromController({0xB0, 104, 127});
    EXPECT_FALSE(History().Model().Comparing());
    EXPECT_TRUE(SentTo("DW Out").empty());
    EXPECT_EQ(SentTo("BCR Out"), (std::vector<Bytes>{{0xB0, 104, 0}}));
}

TEST_F(HistoryControlsTest, RandomiseIsAStepAndTheCaptionsSitBesideItNamedWithTheirKeys) {
    window->Label17Click();
    ASSERT_NE(synth.EditBuffer(), startPatch);
    Press(QKeySequence(Qt::CTRL | Qt::Key_Z));
    EXPECT_EQ(synth.EditBuffer(), startPatch);

    struct Caption {
        QLabel* label;
        const char* text;
        double column; // centre of the lower button row's column
        const char* key;
    };
    const Caption captions[] = {{History().lUndo, "Undo", PanelColumnCentre(4), "Ctrl+Z"},
                                {History().lRedo, "Redo", PanelColumnCentre(5), "Ctrl+Y"},
                                {History().lCompare, "Compare", PanelColumnCentre(6), "Ctrl+B"}};
    QRect left;
    for (const Caption& c : captions) {
        EXPECT_EQ(c.label->text(), c.text);
        EXPECT_EQ(c.label->accessibleName(), c.text);
        EXPECT_TRUE(c.label->toolTip().contains(c.key)) << c.text;
        EXPECT_NEAR(c.label->geometry().center().x(), c.column, 2) << c.text;
        EXPECT_EQ(c.label->y(), window->Label17->y());
        EXPECT_EQ(c.label->font(), window->Label17->font());
        EXPECT_FALSE(c.label->geometry().intersects(left)) << c.text;
        left = c.label->geometry();
    }
    EXPECT_LT(left.right(), window->Label17->x());
}

} // namespace
