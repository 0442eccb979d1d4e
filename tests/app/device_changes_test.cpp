// The port lists following the devices as they come and go: each choice kept through a
// refill, a chosen device that vanishes shown absent and opened again when it returns,
// rows that open the device they show, and the partner rules unchanged.
#include "midi/midi_input.h"
#include "midi/midi_output.h"
#include "port_lists_fixture.h"
#include "synth/dw6000_sysex.h"

#include <QListWidget>
#include <QPushButton>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

class DeviceChangesTest : public PortListsTest {
protected:
    // A device listed before the instruments', so that rows shift when it goes.
    DeviceChangesTest() {
        midi.RemoveInputDevice("DW In");
        midi.RemoveInputDevice("BCR In");
        midi.AddInputDevice("Keyboard");
        midi.AddInputDevice("DW In");
        midi.AddInputDevice("BCR In");
    }
    void OpenAll() {
        Remember("DW In", "DW Out", "BCR In", "BCR Out");
        Open();
        midi.ListInputs();
    }
};

TEST_F(DeviceChangesTest, ListsFollowTheDevicesAndKeepEachChoiceWithItsPortOpen) {
    OpenAll();
    ASSERT_EQ(window->iMidiIn, 1);
    ASSERT_EQ(window->iCtrlIn, 2);
    // Were a port opened again, the input would fail to open and the output too.
    midi.FailNext(LoopbackCall::OpenInput, MidiResult::kAllocated);
    midi.FailNext(LoopbackCall::OpenOutput, MidiResult::kAllocated);
    midi.ClearSent("DW Out");

    midi.RemoveInputDevice("Keyboard");
    midi.AddOutputDevice("Expander");
    Settle();

    for (QListWidget* list : {window->lbMidiIn, window->lbCtrlIn})
        EXPECT_EQ(Texts(list), (Rows{"DW In", "BCR In", "None"}));
    for (QListWidget* list : {window->lbMidiOut, window->lbCtrlOut})
        EXPECT_EQ(Texts(list), (Rows{"DW Out", "BCR Out", "Expander", "None"}));
    EXPECT_EQ(window->iMidiIn, 0);
    EXPECT_EQ(window->iCtrlIn, 1);
    EXPECT_EQ(window->iMidiOut, 0);
    EXPECT_EQ(Selected(window->lbMidiIn), "DW In");
    EXPECT_EQ(Selected(window->lbCtrlIn), "BCR In");
    EXPECT_EQ(Selected(window->lbCtrlOut), "BCR Out");
    EXPECT_EQ(window->MidiSynthToPC->PortState(), misOpen);
    EXPECT_EQ(window->MidiBCtoPC->PortState(), misOpen);
    EXPECT_EQ(window->MidiPCToSynth->PortState(), mosOpen);
    EXPECT_EQ(window->MidiPCtoBC->PortState(), mosOpen);
    EXPECT_TRUE(midi.Sent("DW Out").empty());
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(Devices(), DevicesIni("DW In", "DW Out", "BCR In", "BCR Out"));
}

// Each list in turn: its device goes and comes back, the other three stay as they are.
TEST_F(DeviceChangesTest, AChosenDeviceThatVanishesIsShownAbsentAndOpenedWhenItReturns) {
    struct Case {
        QListWidget* TfMidi::*list;
        const char* device;
        bool input;
        Rows absentRows;
    };
    const Case cases[] = {
        {&TfMidi::lbMidiIn, "DW In", true, {"BCR In", "DW In (absent)", "None"}},
        {&TfMidi::lbCtrlIn, "BCR In", true, {"DW In", "BCR In (absent)", "None"}},
        {&TfMidi::lbMidiOut, "DW Out", false, {"BCR Out", "DW Out (absent)", "None"}},
        {&TfMidi::lbCtrlOut, "BCR Out", false, {"DW Out", "BCR Out (absent)", "None"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        midi.RemoveInputDevice("Keyboard");
        OpenAll();
        QListWidget* list = (*window).*c.list;
        const auto portOpen = [&] {
            if (list == window->lbMidiIn)
                return window->MidiSynthToPC->PortState() == misOpen;
            if (list == window->lbCtrlIn)
                return window->MidiBCtoPC->PortState() == misOpen;
            if (list == window->lbMidiOut)
                return window->MidiPCToSynth->PortState() == mosOpen;
            return window->MidiPCtoBC->PortState() == mosOpen;
        };

        if (c.input)
            midi.RemoveInputDevice(c.device);
        else
            midi.RemoveOutputDevice(c.device);
        Settle();
        EXPECT_EQ(Texts(list), c.absentRows);
        EXPECT_EQ(Selected(list), std::string(c.device) + " (absent)");
        EXPECT_EQ(list->currentItem()->foreground().color(), QColor(128, 128, 128));
        EXPECT_FALSE(portOpen());
        EXPECT_FALSE(midi.IsOpen(c.device));
        EXPECT_EQ(window->MidiSynthToPC->PortState() == misOpen, list != window->lbMidiIn);
        EXPECT_EQ(window->MidiPCtoBC->PortState() == mosOpen, list != window->lbCtrlOut);

        midi.ClearSent("DW Out");
        if (c.input)
            midi.AddInputDevice(c.device);
        else
            midi.AddOutputDevice(c.device);
        Settle();
        // The patch is asked for again, except for the controller's input.
        const bool asked = !midi.Sent("DW Out").empty() &&
                           midi.Sent("DW Out").back().bytes ==
                               std::vector<uint8_t>(kDumpRequestMsg.begin(), kDumpRequestMsg.end());
        EXPECT_EQ(asked, list != window->lbCtrlIn);
        EXPECT_EQ(Selected(list), c.device);
        EXPECT_EQ(list->currentItem()->foreground().style(), Qt::NoBrush);
        EXPECT_TRUE(portOpen());
        EXPECT_TRUE(midi.IsOpen(c.device));
        EXPECT_TRUE(dialogs.shown.empty());
        Close();
        EXPECT_EQ(Devices(), DevicesIni("DW In", "DW Out", "BCR In", "BCR Out"));
        midi.AddInputDevice("Keyboard");
    }
}

// Gone and back before the window heard of it: the port was left on the device that
// went, and is opened on the one that came.
TEST_F(DeviceChangesTest, ADeviceReplacedBeforeTheListsFollowIsOpenedAgain) {
    OpenAll();
    midi.RemoveInputDevice("DW In");
    midi.AddInputDevice("DW In");
    Settle();
    EXPECT_EQ(Selected(window->lbMidiIn), "DW In");
    ASSERT_TRUE(midi.IsOpen("DW In"));
    std::vector<uint8_t> received;
    window->MidiSynthToPC->OnMidiInput = [&](QObject*) {
        while (auto event = window->MidiSynthToPC->GetMidiEvent())
            received = {event->StatusByte, event->DataByte1, event->DataByte2};
    };
    midi.Inject("DW In", {0x90, 60, 64});
    midi.WaitDelivered("DW In");
    Settle();
    EXPECT_EQ(received, (std::vector<uint8_t>{0x90, 60, 64}));
}

TEST_F(DeviceChangesTest, ARowOpensTheDeviceItShowsEvenBeforeTheListsFollow) {
    OpenAll();
    Click(window->lbMidiIn, 3); // "None"
    // The rows still show the listing of start-up when this row is chosen.
    midi.RemoveInputDevice("Keyboard");
    midi.ListInputs();
    Click(window->lbMidiIn, 1);
    EXPECT_EQ(window->MidiSynthToPC->ProductName(), "DW In");
    EXPECT_TRUE(midi.IsOpen("DW In"));

    // The row of a device that went is chosen without a word, shown absent, and waits
    // for its device; so does an output's.
    window->lbCtrlIn->setCurrentRow(0);
    window->lbCtrlInClick();
    EXPECT_EQ(Texts(window->lbCtrlIn), (Rows{"DW In", "BCR In", "Keyboard (absent)", "None"}));
    EXPECT_EQ(Selected(window->lbCtrlIn), "Keyboard (absent)");
    EXPECT_EQ(window->MidiBCtoPC->PortState(), misClosed);
    window->lbMidiOut->setCurrentRow(0);
    midi.RemoveOutputDevice("DW Out");
    window->lbMidiOutClick();
    EXPECT_EQ(Selected(window->lbMidiOut), "DW Out (absent)");
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(Devices(), DevicesIni("DW In", "DW Out", "Keyboard", "BCR Out"));

    // The lists then follow, and the choice still waits for its device.
    Settle();
    EXPECT_EQ(Texts(window->lbCtrlIn), (Rows{"DW In", "BCR In", "Keyboard (absent)", "None"}));
    midi.AddInputDevice("Keyboard");
    Settle();
    EXPECT_EQ(Selected(window->lbCtrlIn), "Keyboard");
    EXPECT_TRUE(midi.IsOpen("Keyboard"));
}

TEST_F(DeviceChangesTest, ChoosingAnotherRowForgetsTheAbsentDevice) {
    OpenAll();
    midi.RemoveOutputDevice("BCR Out");
    Settle();
    ASSERT_EQ(Selected(window->lbCtrlOut), "BCR Out (absent)");

    Click(window->lbCtrlOut, 2); // "None"
    EXPECT_EQ(Texts(window->lbCtrlOut), (Rows{"DW Out", "None"}));
    EXPECT_EQ(Selected(window->lbCtrlOut), "None");
    EXPECT_TRUE(window->bLoadBCR->isHidden());
    EXPECT_EQ(Devices(), DevicesIni("DW In", "DW Out", "BCR In", "None"));
    // Asked who it is, as a device that appears while the controller has no output; no
    // instrument answers there.
    midi.AddOutputDevice("BCR Out");
    AwaitSearch();
    EXPECT_FALSE(midi.IsOpen("BCR Out"));
    EXPECT_EQ(Selected(window->lbCtrlOut), "None");
}

// Names are matched ignoring case, at start-up and when the device appears alike; while
// the editor runs the settings file keeps the name as it was remembered.
TEST_F(DeviceChangesTest, ARememberedDeviceAbsentAtStartUpOpensWhenItAppears) {
    for (const char* remembered : {"Pads", "pads"}) {
        SCOPED_TRACE(remembered);
        Remember("DW In", "DW Out", remembered, "BCR Out");
        Open();
        AwaitSearch();
        ASSERT_EQ(Selected(window->lbCtrlIn), std::string(remembered) + " (absent)");
        midi.AddInputDevice("Pads");
        Settle();
        EXPECT_EQ(Texts(window->lbCtrlIn), (Rows{"Keyboard", "DW In", "BCR In", "Pads", "None"}));
        EXPECT_EQ(Selected(window->lbCtrlIn), "Pads");
        EXPECT_EQ(window->iCtrlIn, 3);
        EXPECT_TRUE(midi.IsOpen("Pads"));
        EXPECT_EQ(Devices(), DevicesIni("DW In", "DW Out", remembered, "BCR Out"));
        Close();
        EXPECT_EQ(Devices(), DevicesIni("DW In", "DW Out", "Pads", "BCR Out"));
        midi.RemoveInputDevice("Pads");
    }
}

// A device that comes back but will not open keeps waiting: every notice tries it again,
// and an input's failure is shown once (an output's only in its list). Its row says it is
// not connected until it opens.
TEST_F(DeviceChangesTest, AReturningDeviceThatWillNotOpenIsTriedAgainAtEveryNotice) {
    struct Case {
        QListWidget* TfMidi::*list;
        const char* device;
        bool input;
    };
    const Case cases[] = {{&TfMidi::lbMidiIn, "DW In", true},
                          {&TfMidi::lbMidiOut, "DW Out", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        OpenAll();
        QListWidget* list = (*window).*c.list;
        if (c.input)
            midi.RemoveInputDevice(c.device);
        else
            midi.RemoveOutputDevice(c.device);
        Settle();
        ASSERT_EQ(Selected(list), std::string(c.device) + " (absent)");

        // The device back, then other changes: each notice tries it again.
        for (int notice = 0; notice < 3; ++notice) {
            midi.FailNext(c.input ? LoopbackCall::OpenInput : LoopbackCall::OpenOutput,
                          MidiResult::kAllocated);
            if (notice > 0)
                midi.AddInputDevice("Other " + std::to_string(notice));
            else if (c.input)
                midi.AddInputDevice(c.device);
            else
                midi.AddOutputDevice(c.device);
            Settle();
            EXPECT_EQ(Selected(list), std::string(c.device) + " (not connected)");
            EXPECT_FALSE(midi.IsOpen(c.device));
        }
        ASSERT_EQ(dialogs.shown.size(), c.input ? 1u : 0u);
        if (c.input) {
            EXPECT_EQ(dialogs.shown[0].text.toStdString(),
                      window->MidiSynthToPC->MidiInErrorString(MidiResult::kAllocated));
        }

        midi.RemoveInputDevice("Other 2");
        Settle();
        EXPECT_TRUE(midi.IsOpen(c.device));
        EXPECT_EQ(Selected(list), c.device);
        EXPECT_EQ(dialogs.shown.size(), c.input ? 1u : 0u);
        Close();
        midi.RemoveInputDevice("Other 1");
        dialogs.Clear();
    }
}

// The partners compare devices by name, so rows that differ between two lists change
// nothing: the question is still asked, and a device refused at start-up comes back to
// the synthesizer side only.
TEST_F(DeviceChangesTest, PartnerRulesHoldThroughRefills) {
    Remember("BCR In", "DW Out", "BCR In", "BCR Out");
    dialogs.answers = {DialogAnswer::No};
    Open();
    ASSERT_EQ(window->MidiBCtoPC->PortState(), misClosed);
    midi.RemoveInputDevice("BCR In");
    Settle();
    EXPECT_EQ(Selected(window->lbMidiIn), "BCR In (absent)");
    EXPECT_EQ(Selected(window->lbCtrlIn), "BCR In (absent)");
    midi.AddInputDevice("BCR In");
    Settle();
    EXPECT_EQ(window->MidiSynthToPC->PortState(), misOpen);
    EXPECT_EQ(window->MidiBCtoPC->PortState(), misClosed);
    EXPECT_EQ(window->iCtrlIn, window->iMidiIn);

    // An output list with an absent row, its partner without: still one question.
    midi.RemoveOutputDevice("DW Out");
    Settle();
    ASSERT_EQ(Texts(window->lbMidiOut), (Rows{"BCR Out", "DW Out (absent)", "None"}));
    dialogs.Clear();
    dialogs.answers = {DialogAnswer::Yes};
    Click(window->lbMidiOut, 0);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, "The controller has this device.\nReset the controller?");
    EXPECT_EQ(Selected(window->lbCtrlOut), "None");
    EXPECT_EQ(Texts(window->lbMidiOut), (Rows{"BCR Out", "None"}));
    EXPECT_TRUE(midi.IsOpen("BCR Out"));
    EXPECT_EQ(window->MidiPCToSynth->PortState(), mosOpen);
}

// Dialogs whose next one lets something happen while it is open, as the event loop of a
// modal dialog lets the devices notice in.
class DialogsWithALoop : public ScriptedDialogs {
public:
    std::function<void()> whileOpen;

    DialogAnswer MessageDlg(const QString& text, DialogType type, DialogButtons buttons) override {
        WhileOpen();
        return ScriptedDialogs::MessageDlg(text, type, buttons);
    }
    void ShowErrorBox(const QString& message) override {
        WhileOpen();
        ScriptedDialogs::ShowErrorBox(message);
    }

private:
    void WhileOpen() {
        if (const std::function<void()> once = std::exchange(whileOpen, nullptr))
            once();
    }
};

class DialogLoopTest : public DeviceChangesTest {
protected:
    ~DialogLoopTest() override { Close(); }
    void OpenAll() {
        Remember("DW In", "DW Out", "BCR In", "BCR Out");
        window = std::make_unique<TfMidi>(
            TfMidiServices{loopDialogs, midi, folder.Path(), folder.Path()});
        midi.ListInputs();
    }
    DialogsWithALoop loopDialogs;
};

// The rows shift while the question is open; the answer still gives the clicked device.
TEST_F(DialogLoopTest, RowsShiftedWhileAChoicesQuestionIsOpenDoNotMisleadTheChoice) {
    OpenAll();
    loopDialogs.answers = {DialogAnswer::Yes};
    loopDialogs.whileOpen = [this] {
        midi.RemoveInputDevice("Keyboard");
        midi.AddInputDevice("Pads");
        Settle();
    };
    Click(window->lbMidiIn, 2); // "BCR In", which the controller has
    ASSERT_EQ(loopDialogs.shown.size(), 1u);
    Settle();

    EXPECT_EQ(Texts(window->lbMidiIn), (Rows{"DW In", "BCR In", "Pads", "None"}));
    EXPECT_EQ(window->iMidiIn, 1);
    EXPECT_EQ(Selected(window->lbMidiIn), "BCR In");
    EXPECT_EQ(window->MidiSynthToPC->ProductName(), "BCR In");
    EXPECT_TRUE(midi.IsOpen("BCR In"));
    EXPECT_EQ(window->iCtrlIn, -1);
    EXPECT_EQ(Selected(window->lbCtrlIn), "None");
    EXPECT_EQ(Devices(), DevicesIni("BCR In", "DW Out", "None", "BCR Out"));
    Close();
    EXPECT_EQ(Devices(), DevicesIni("BCR In", "DW Out", "None", "BCR Out"));
}

// A notice that comes while a refill shows an error is not lost, nor handled in the
// middle of that refill, whose later lists would undo it with the listing it began with.
TEST_F(DialogLoopTest, ANoticeWhileARefillShowsAnErrorIsFollowedAfterIt) {
    OpenAll();
    midi.RemoveInputDevice("DW In");
    Settle();
    midi.FailNext(LoopbackCall::OpenInput, MidiResult::kAllocated);
    loopDialogs.whileOpen = [this] {
        midi.RemoveInputDevice("Keyboard");
        Settle();
    };
    midi.AddInputDevice("DW In");
    Settle();

    ASSERT_EQ(loopDialogs.shown.size(), 1u);
    EXPECT_EQ(loopDialogs.shown[0].kind, ShownKind::ErrorBox);
    for (QListWidget* list : {window->lbMidiIn, window->lbCtrlIn})
        EXPECT_EQ(Texts(list), (Rows{"BCR In", "DW In", "None"}));
    EXPECT_EQ(Selected(window->lbMidiIn), "DW In");
    EXPECT_EQ(Selected(window->lbCtrlIn), "BCR In");
    EXPECT_TRUE(midi.IsOpen("DW In"));
    EXPECT_EQ(window->MidiSynthToPC->PortState(), misOpen);
}

// A refusal a refill meets is said once every other port is open again and the patch
// asked for: the dialog holds nothing back.
TEST_F(DialogLoopTest, AnErrorFromARefillHoldsBackNoOtherPort) {
    OpenAll();
    midi.RemoveInputDevice("DW In");
    midi.RemoveOutputDevice("BCR Out");
    Settle();
    midi.ClearSent("DW Out");
    midi.FailNext(LoopbackCall::OpenInput, MidiResult::kAllocated);
    bool reconnectedWhileShown = false;
    loopDialogs.whileOpen = [&] {
        reconnectedWhileShown = midi.IsOpen("BCR Out") && !midi.Sent("DW Out").empty();
    };
    midi.AddInputDevice("DW In");
    midi.AddOutputDevice("BCR Out");
    Settle();
    ASSERT_EQ(loopDialogs.shown.size(), 1u);
    EXPECT_EQ(loopDialogs.shown[0].kind, ShownKind::ErrorBox);
    EXPECT_TRUE(reconnectedWhileShown);
    EXPECT_EQ(Selected(window->lbCtrlOut), "BCR Out");
}

} // namespace
