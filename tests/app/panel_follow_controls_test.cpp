// Following the synthesizer's panel on a real window with the simulated DW-6000 behind its
// ports: a value changed on the instrument, which sends nothing, is asked for and shown
// as one step; "Follow panel" on the "Midi" page turns the asking off, kept in the
// settings file.
#include "history/history_controls.h"
#include "synth/panel_follow_controls.h"
#include "synth_link_fixture.h"

#include <QCheckBox>
#include <QEventLoop>
#include <QLabel>
#include <QTimer>

#include <algorithm>
#include <chrono>

namespace {

using namespace std::chrono_literals;

const Bytes kRequest{0xF0, 0x42, 0x30, 0x04, 0x10, 0xF7};
constexpr int kCutoffRow = 6;

class PanelFollowControlsTest : public SynthLinkTest {
protected:
    void OpenWith(const std::string& extraKeys) {
        ConnectSynth();
        folder.Write(IniName(),
                     QByteArray::fromStdString(DevicesIni("DW In", "DW Out", "BCR In", "BCR Out") +
                                               extraKeys));
        Open();
        Settle();
        ASSERT_TRUE(ControllerGot(kParamCount)); // the start-up patch
    }

    std::size_t Requests() const {
        const std::vector<Bytes> sent = SentTo("DW Out");
        return std::size_t(std::count(sent.begin(), sent.end(), kRequest));
    }

    QCheckBox& Box() const { return *window->PanelFollow->cbFollowPanel; }
    QLabel& Undo() const { return *window->History->lUndo; }
};

TEST_F(PanelFollowControlsTest, APanelChangeShowsAsOneStepThatUndoTakesBack) {
    ASSERT_NO_FATAL_FAILURE(OpenWith(""));
    EXPECT_TRUE(Box().isChecked());
    EXPECT_EQ(Box().accessibleName(), "Follow the DW-6000's panel");
    const int before = window->Session().Plain(kCutoffRow);
    const int onPanel = before == 12 ? 20 : 12;

    synth.SetOnPanel(kCutoffRow, onPanel);
    EXPECT_TRUE(WaitUntil("the panel's cutoff shown", [&] {
        return window->params[kCutoffRow].label->text() == QString::number(onPanel);
    }));
    EXPECT_EQ(window->Session().History().UndoCount(), 1u);
    EXPECT_EQ(Undo().accessibleDescription(), "takes back the change made on the DW-6000's panel");
    EXPECT_TRUE(Undo().toolTip().contains("DW-6000's panel"));

    // Further polls find the same patch: nothing more to the controller, no step.
    const std::size_t toController = midi.Sent("BCR Out").size();
    const std::size_t requests = Requests();
    ASSERT_TRUE(WaitUntil("two more polls", [&] { return Requests() >= requests + 2; }));
    Settle();
    EXPECT_EQ(midi.Sent("BCR Out").size(), toController);
    EXPECT_EQ(window->Session().History().UndoCount(), 1u);

    window->History->Undo();
    Settle();
    EXPECT_EQ(synth.EditBuffer()[kParamRows[kCutoffRow].dumpIndex] & kParamRows[kCutoffRow].mask,
              before);
    EXPECT_TRUE(Undo().accessibleDescription().isEmpty());
}

TEST_F(PanelFollowControlsTest, TheBoxTurnsTheAskingOffAndTheFileKeepsIt) {
    ASSERT_NO_FATAL_FAILURE(OpenWith("FollowPanel=0\n"));
    EXPECT_FALSE(Box().isChecked());
    synth.SetOnPanel(kCutoffRow, 1);
    // A second and a half of the window's own running.
    QEventLoop idle;
    QTimer::singleShot(1500ms, &idle, &QEventLoop::quit);
    idle.exec();
    EXPECT_EQ(Requests(), 1u); // the start-up request alone

    Box().setChecked(true);
    EXPECT_TRUE(folder.Text(IniName()).find("FollowPanel=1") != std::string::npos);
    EXPECT_TRUE(WaitUntil("a poll", [&] { return Requests() == 2; }));
    Box().setChecked(false);
    EXPECT_TRUE(folder.Text(IniName()).find("FollowPanel=0") != std::string::npos);
}

} // namespace
