// The patch browsed to from the controller, shown over the panel: its name, bank and
// place while browsing, read by assistive technology, within the panel at the window's
// smallest size and scaled with it, and gone once the browse is kept or left.
#include "app/synth_link_fixture.h"
#include "app/window_scale.h"
#include "browse/browse_controls.h"
#include "controller/controller_input_match.h"
#include "widgets/controller_face.h"

#include <QAbstractItemModel>
#include <QAccessible>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QTreeView>

namespace {

// Fixture whose library folder holds three patches taken from the simulated synthesizer's programs
// 20 to 22, listed under the names Alpha, Beta and Gamma.
class BrowseControlsTest : public SynthLinkTest {
protected:
    void SetUp() override {
        const QString library = folder.Path() + "/quorvin/library";
        ASSERT_TRUE(QDir().mkpath(library));
        // The files are written before the synthesizer is connected and the window opened; the
        // last wait confirms the library lists all three.
        for (int n = 0; n < 3; ++n) {
            patches[n] = synth.Program(20 + n);
            const Bytes dump = Dump(patches[n]);
            folder.Write("quorvin/library/" + names[n] + ".syx",
                         QByteArray(reinterpret_cast<const char*>(dump.data()), qsizetype(dump.size())));
        }
        ConnectSynth();
        OpenOn();
        ASSERT_TRUE(ControllerGot(kParamCount));
        // The edit buffer once connected is the patch that leaving or undoing a browse must bring
        // back.
        start = synth.EditBuffer();
        ASSERT_TRUE(WaitUntil("the library listed",
                              [&] { return window->lbLib->model()->rowCount() == 3; }));
    }

    // Sends a button-on control change as the controller would, then settles so the window has
    // handled it before anything is checked.
    void Press(uint8_t controller) {
        midi.Inject("BCR In", {0xB0, controller, kButtonOnValue});
        midi.WaitDelivered("BCR In");
        Settle();
    }
    TBrowseControls& Controls() { return *window->Browse; }
    // The browse counts as shown only while both the name and the bank label are visible.
    bool Shown() {
        return Controls().lBrowseName->isVisible() && Controls().lBrowseBank->isVisible();
    }

    const QString names[3] = {"Alpha", "Beta", "Gamma"};
    Dw6000Patch patches[3]{};
    Dw6000Patch start{};
};

TEST_F(BrowseControlsTest, TheNameShowsWhileBrowsingAndGoesWithKeepLeaveOrUndo) {
    window->show();
    EXPECT_FALSE(Shown());
    struct Case {
        const char* name;
        std::function<void()> end;
        // An index into patches, or -1 for the patch in the edit buffer before browsing.
        int holds; // the patch after, -1 the patch from before
    };
    const Case cases[] = {
        {"leave", [&] { Press(kBrowseLeaveController); }, -1},
        {"undo", [&] { window->Session().Undo(); }, -1},
        {"keep", [&] { Press(kBrowseKeepController); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the selection makes each case browse from the top, so two steps land on Beta,
        // shown as 2 of 3.
        window->lbLib->setCurrentIndex({});
        Press(kBrowseNextController);
        Press(kBrowseNextController);
        ASSERT_TRUE(WaitUntil("the second patch in the synthesizer",
                              [&] { return synth.EditBuffer() == patches[1]; }));
        EXPECT_TRUE(Shown());
        EXPECT_EQ(Controls().lBrowseName->text(), names[1]);
        EXPECT_EQ(Controls().lBrowseBank->text(), QStringLiteral("Patch  ·  2 of 3"));
        c.end();
        // For keep this is Beta (index 1); for leave and undo it is the patch from SetUp.
        const Dw6000Patch after = c.holds < 0 ? start : patches[c.holds];
        EXPECT_TRUE(WaitUntil("the patch after in the synthesizer",
                              [&] { return synth.EditBuffer() == after; }));
        EXPECT_FALSE(Shown());
    }
}

TEST_F(BrowseControlsTest, TheNamesAreToldAndFitThePanelAtTheSmallestSize) {
    window->show();
    Press(kBrowseNextController);
    // Each browse widget must give assistive technology a non-empty name.
    for (QWidget* shown : std::initializer_list<QWidget*>{
             Controls().pnBrowse, Controls().lBrowseName, Controls().lBrowseBank}) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(shown);
        ASSERT_NE(accessible, nullptr);
        EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty())
            << shown->objectName().toStdString();
    }
    // The size at the window's design size, against which the smallest window's font must be
    // smaller.
    const qreal designPoints = Controls().lBrowseName->font().pointSizeF();
    window->resize(SmallestWindowSize());
    Settle();
    EXPECT_TRUE(window->Wallpaper1->rect().contains(Controls().pnBrowse->geometry()));
    EXPECT_LT(Controls().lBrowseName->font().pointSizeF(), designPoints);
    // Scaling must not cut the text: each label's text advance must fit its width.
    for (QLabel* label : {Controls().lBrowseName, Controls().lBrowseBank})
        EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(label->text()), label->width())
            << label->objectName().toStdString();
}

} // namespace
