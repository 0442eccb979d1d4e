// Choosing the four MIDI devices: start-up restore from the settings file, the click
// handlers with their conflict questions, and what shut-down remembers.
#include "midi/midi_input.h"
#include "midi/midi_output.h"
#include "port_lists_fixture.h"
#include "support/qt_test_main.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>

#include <functional>
#include <string>

namespace {

using PortSelectionTest = PortListsTest;

TEST_F(PortSelectionTest, ListsHoldTheDevicesInNumberOrderAndNoneLast) {
    Open();
    for (QListWidget* list : {window->lbMidiIn, window->lbCtrlIn}) {
        ASSERT_EQ(list->count(), 3);
        EXPECT_EQ(list->item(0)->text(), "DW In");
        EXPECT_EQ(list->item(1)->text(), "BCR In");
        EXPECT_EQ(list->item(2)->text(), "None");
    }
    for (QListWidget* list : {window->lbMidiOut, window->lbCtrlOut}) {
        ASSERT_EQ(list->count(), 3);
        EXPECT_EQ(list->item(0)->text(), "DW Out");
        EXPECT_EQ(list->item(2)->text(), "None");
    }
}

TEST_F(PortSelectionTest, WithoutSettingsNothingOpensAndAllFourKeysSayNone) {
    Open();
    for (QListWidget* list :
         {window->lbMidiIn, window->lbMidiOut, window->lbCtrlIn, window->lbCtrlOut})
        EXPECT_EQ(Selected(list), "None");
    for (const char* device : {"DW In", "BCR In", "DW Out", "BCR Out"})
        EXPECT_FALSE(midi.IsOpen(device)) << device;
    EXPECT_EQ(window->pcGraphMidi->currentWidget(), window->tsMidi);
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(folder.Text(IniName()),
              "[MidiDevices]\nInput=None\nOutput=None\nCtrlInput=None\nCtrlOutput=None\n");
}

TEST_F(PortSelectionTest, FourRememberedDevicesOpenAndTheEditPageIsShown) {
    // Names are found ignoring case; the settings keep the devices' own spelling.
    Remember("dw in", "DW OUT", "BCR In", "BCR Out");
    Open();
    EXPECT_EQ(window->iMidiIn, 0);
    EXPECT_EQ(window->iMidiOut, 0);
    EXPECT_EQ(window->iCtrlIn, 1);
    EXPECT_EQ(window->iCtrlOut, 1);
    for (const char* device : {"DW In", "BCR In", "DW Out", "BCR Out"})
        EXPECT_TRUE(midi.IsOpen(device)) << device;
    EXPECT_EQ(window->MidiSynthToPC->PortState(), misOpen);
    EXPECT_EQ(window->MidiPCtoBC->PortState(), mosOpen);
    EXPECT_FALSE(window->bGetPatch->isHidden());
    EXPECT_FALSE(window->bLoadBCR->isHidden());
    EXPECT_EQ(window->pcGraphMidi->currentWidget(), window->tsEdit);
    EXPECT_EQ(Devices(), DevicesIni("DW In", "DW Out", "BCR In", "BCR Out"));

    Close();
    for (const char* device : {"DW In", "BCR In", "DW Out", "BCR Out"})
        EXPECT_FALSE(midi.IsOpen(device)) << device;
    EXPECT_EQ(Devices(), DevicesIni("DW In", "DW Out", "BCR In", "BCR Out"));
}

// Started while a remembered device is away, the editor keeps it: its row is shown
// absent and chosen, and its name stays in the settings file.
TEST_F(PortSelectionTest, ARememberedDeviceThatIsAbsentIsShownAbsentAndKept) {
    Remember("DW In", "Gone Away", "BCR In", "BCR Out");
    Open();
    EXPECT_EQ(Texts(window->lbMidiOut), (Rows{"DW Out", "BCR Out", "Gone Away (absent)", "None"}));
    EXPECT_EQ(Selected(window->lbMidiOut), "Gone Away (absent)");
    EXPECT_EQ(window->iMidiOut, 2);
    EXPECT_EQ(window->MidiPCToSynth->PortState(), mosClosed);
    EXPECT_FALSE(window->bGetPatch->isHidden());
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(Texts(window->lbCtrlOut), (Rows{"DW Out", "BCR Out", "None"}));
    EXPECT_EQ(Devices(), DevicesIni("DW In", "Gone Away", "BCR In", "BCR Out"));
    // An instrument is missing: the user is shown the lists, not the panel.
    EXPECT_EQ(window->pcGraphMidi->currentWidget(), window->tsMidi);
    Close();
    EXPECT_EQ(Devices(), DevicesIni("DW In", "Gone Away", "BCR In", "BCR Out"));
}

// A remembered output that is there but will not open is never shown as a working
// choice: its row says so, the lists are shown, and the name is kept. Chosen again once
// it opens, the row is plain.
TEST_F(PortSelectionTest, ARememberedOutputThatWillNotOpenIsShownNotConnected) {
    Remember("DW In", "DW Out", "BCR In", "BCR Out");
    midi.FailNext(LoopbackCall::OpenOutput, MidiResult::kBadDeviceId);
    Open();
    EXPECT_EQ(Texts(window->lbMidiOut), (Rows{"DW Out (not connected)", "BCR Out", "None"}));
    EXPECT_EQ(window->lbMidiOut->item(0)->foreground().color(), QColor(128, 128, 128));
    EXPECT_EQ(window->MidiPCToSynth->PortState(), mosClosed);
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(window->pcGraphMidi->currentWidget(), window->tsMidi);
    EXPECT_EQ(Devices(), DevicesIni("DW In", "DW Out", "BCR In", "BCR Out"));

    Click(window->lbMidiOut, 0);
    EXPECT_EQ(window->MidiPCToSynth->PortState(), mosOpen);
    EXPECT_EQ(Texts(window->lbMidiOut), (Rows{"DW Out", "BCR Out", "None"}));
}

TEST_F(PortSelectionTest, OneInputRememberedForBothSidesAsksAtStartUp) {
    Remember("BCR In", "DW Out", "BCR In", "BCR Out");
    dialogs.answers = {DialogAnswer::No};
    Open();

    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, "The Midi input has this device.\nReset the Midi Input?");
    EXPECT_EQ(dialogs.shown[0].type, DialogType::Error);
    EXPECT_EQ(dialogs.shown[0].buttons, DialogButtons::YesNo);
    // Refused: the controller list shows the device with its index set, but only the
    // synthesizer side has it open.
    EXPECT_EQ(Selected(window->lbCtrlIn), "BCR In");
    EXPECT_EQ(window->iCtrlIn, 1);
    EXPECT_EQ(window->MidiBCtoPC->PortState(), misClosed);
    EXPECT_EQ(window->MidiSynthToPC->PortState(), misOpen);
    EXPECT_EQ(window->pcGraphMidi->currentWidget(), window->tsEdit);
}

// Each list against its partner: the question, then Yes gives the device over and No
// changes nothing.
TEST_F(PortSelectionTest, ADeviceHeldByThePartnerIsGivenOverOnlyOnYes) {
    struct Case {
        const char* name;
        QListWidget* TfMidi::*list;
        QListWidget* TfMidi::*partner;
        int32_t TfMidi::*index;
        int32_t TfMidi::*partnerIndex;
        const char* device;
        const char* question;
        std::string rememberedAfterYes;
    };
    const char* controllerHas = "The controller has this device.\nReset the controller?";
    const Case cases[] = {
        {"synth input", &TfMidi::lbMidiIn, &TfMidi::lbCtrlIn, &TfMidi::iMidiIn, &TfMidi::iCtrlIn,
         "BCR In", controllerHas, DevicesIni("BCR In", "None", "None", "BCR Out")},
        {"synth output", &TfMidi::lbMidiOut, &TfMidi::lbCtrlOut, &TfMidi::iMidiOut,
         &TfMidi::iCtrlOut, "BCR Out", controllerHas,
         DevicesIni("None", "BCR Out", "BCR In", "None")},
        {"controller input", &TfMidi::lbCtrlIn, &TfMidi::lbMidiIn, &TfMidi::iCtrlIn,
         &TfMidi::iMidiIn, "DW In", "The Midi input has this device.\nReset the Midi Input?",
         DevicesIni("None", "DW Out", "DW In", "None")},
        {"controller output", &TfMidi::lbCtrlOut, &TfMidi::lbMidiOut, &TfMidi::iCtrlOut,
         &TfMidi::iMidiOut, "DW Out", "The Midi output has this device.\nReset the Midi Output?",
         DevicesIni("DW In", "None", "None", "DW Out")},
    };
    for (const Case& c : cases) {
        for (DialogAnswer answer : {DialogAnswer::Yes, DialogAnswer::No}) {
            SCOPED_TRACE(std::string(c.name) + (answer == DialogAnswer::Yes ? " Yes" : " No"));
            // Only the other instrument's side holds devices.
            if (c.list == &TfMidi::lbMidiIn || c.list == &TfMidi::lbMidiOut)
                Remember("None", "None", "BCR In", "BCR Out");
            else
                Remember("DW In", "DW Out", "None", "None");
            Open();
            dialogs.Clear();
            dialogs.answers = {answer};
            const std::string before = Devices();
            QListWidget* list = (*window).*c.list;
            QListWidget* partner = (*window).*c.partner;
            const int row = list->row(list->findItems(c.device, Qt::MatchExactly).front());

            Click(list, row);

            ASSERT_EQ(dialogs.shown.size(), 1u);
            EXPECT_EQ(dialogs.shown[0].text, c.question);
            EXPECT_EQ(dialogs.shown[0].buttons, DialogButtons::YesNo);
            if (answer == DialogAnswer::Yes) {
                EXPECT_EQ((*window).*c.index, row);
                EXPECT_EQ((*window).*c.partnerIndex, -1);
                EXPECT_EQ(Selected(partner), "None");
                EXPECT_TRUE(midi.IsOpen(c.device));
                EXPECT_EQ(Devices(), c.rememberedAfterYes);
            } else {
                EXPECT_EQ((*window).*c.index, -1);
                EXPECT_EQ(Selected(list), "None");
                EXPECT_EQ((*window).*c.partnerIndex, row);
                EXPECT_EQ(Selected(partner), c.device);
                EXPECT_TRUE(midi.IsOpen(c.device));
                EXPECT_EQ(Devices(), before);
            }
            Close();
        }
    }
}

// Yes gives the device over before the chosen port opens: a port that then fails to
// open, or finds its device gone, leaves "None" under the partner's key, so the next
// start does not give both sides the device again.
TEST_F(PortSelectionTest, APartnerResetWithYesIsRememberedEvenWhenTheChosenPortFails) {
    struct Case {
        const char* what;
        std::function<void()> spoil;
        const char* ctrlInput; // remembered before shut-down
    };
    const Case cases[] = {
        {"refused", [&] { midi.FailNext(LoopbackCall::OpenInput, MidiResult::kAllocated); },
         "None"},
        {"vanished", [&] { midi.RemoveInputDevice("DW In"); }, "DW In"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Remember("DW In", "DW Out", "None", "BCR Out");
        Open();
        dialogs.answers = {DialogAnswer::Yes};
        c.spoil();
        window->lbCtrlIn->setCurrentRow(0);
        try {
            window->lbCtrlInClick();
        } catch (const EMidiInputError&) {
        }
        EXPECT_EQ(window->iMidiIn, -1);
        EXPECT_EQ(window->MidiBCtoPC->PortState(), misClosed);
        EXPECT_EQ(Devices(), DevicesIni("None", "DW Out", c.ctrlInput, "BCR Out"));
        Close();
        EXPECT_EQ(Devices(), DevicesIni("None", "DW Out", "DW In", "BCR Out"));
        if (midi.ListInputs() == 1)
            midi.AddInputDevice("DW In");
    }
}

// Two devices whose names differ only in case are two devices: neither side is asked
// to give its own up.
TEST_F(WindowTest, DevicesWhoseNamesDifferInCaseAreNotTakenForOne) {
    midi.AddInputDevice("Synth");
    midi.AddInputDevice("synth");
    midi.AddOutputDevice("Out");
    folder.Write(IniName(), "[MidiDevices]\nInput=Synth\n");
    Open();
    window->lbCtrlIn->setCurrentRow(1);
    window->lbCtrlInClick();
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_TRUE(midi.IsOpen("Synth"));
    EXPECT_TRUE(midi.IsOpen("synth"));
    EXPECT_EQ(window->iMidiIn, 0);
    EXPECT_EQ(window->iCtrlIn, 1);
}

// The keyboard and the mouse choose as a click does: the port follows the highlighted
// row, so the list never shows a device that is not open.
TEST_F(PortSelectionTest, ARowHighlightedWithTheKeyboardOrAMovedPressIsOpened) {
    Remember("DW In", "None", "None", "None");
    Open();
    window->show();
    QListWidget* list = window->lbMidiIn;
    list->setFocus();
    struct Step {
        Qt::Key key;
        const char* device; // highlighted and open afterwards
    };
    const Step steps[] = {{Qt::Key_Down, "BCR In"}, {Qt::Key_End, "None"}, {Qt::Key_Home, "DW In"}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.device);
        QKeyEvent press(QEvent::KeyPress, step.key, Qt::NoModifier);
        QCoreApplication::sendEvent(list, &press);
        Settle();
        EXPECT_EQ(Selected(list), step.device);
        EXPECT_EQ(window->iMidiIn, list->currentRow() == 2 ? -1 : list->currentRow());
        const bool none = std::string(step.device) == "None";
        EXPECT_EQ(window->MidiSynthToPC->PortState(), none ? misClosed : misOpen);
        if (!none) {
            EXPECT_EQ(window->MidiSynthToPC->ProductName(), step.device);
        }
        EXPECT_EQ(midi.IsOpen(step.device), std::string(step.device) != "None");
    }
    EXPECT_EQ(Devices(), DevicesIni("DW In", "None", "None", "None"));

    // A press on one row released on another is no click, yet it highlights the row
    // pressed: that row is opened.
    QListWidget* ctrl = window->lbCtrlIn;
    const auto mouse = [&](QEvent::Type type, int row) {
        const QPoint at = ctrl->visualItemRect(ctrl->item(row)).center();
        QMouseEvent event(type, at, ctrl->viewport()->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(ctrl->viewport(), &event);
    };
    mouse(QEvent::MouseButtonPress, 1);
    mouse(QEvent::MouseButtonRelease, 0);
    Settle();
    EXPECT_EQ(Selected(ctrl), "BCR In");
    EXPECT_EQ(window->iCtrlIn, 1);
    EXPECT_TRUE(midi.IsOpen("BCR In"));
}

TEST_F(PortSelectionTest, TheSetUpButtonFollowsTheControllerOutputButNotItsReset) {
    Remember("DW In", "DW Out", "BCR In", "BCR Out");
    Open();
    EXPECT_EQ(window->bLoadBCR->text(), "Send Sysex to  BCR");

    Click(window->lbCtrlOut, 2);
    EXPECT_TRUE(window->bLoadBCR->isHidden());
    EXPECT_FALSE(midi.IsOpen("BCR Out"));
    Click(window->lbCtrlOut, 1);
    EXPECT_FALSE(window->bLoadBCR->isHidden());

    // Taken over by the synthesizer side: the controller output closes, its button stays.
    dialogs.answers = {DialogAnswer::Yes};
    Click(window->lbMidiOut, 1);
    EXPECT_EQ(window->MidiPCtoBC->PortState(), mosClosed);
    EXPECT_EQ(window->iCtrlOut, -1);
    EXPECT_FALSE(window->bLoadBCR->isHidden());
}

TEST_F(PortSelectionTest, ChoosingTheOpenRowAgainReopensAndRewritesIt) {
    Remember("DW In", "DW Out", "BCR In", "BCR Out");
    Open();
    // Something waiting in the old opening is gone after the new one.
    midi.Inject("DW In", {0xB0, 7, 100});
    midi.WaitDelivered("DW In");
    ASSERT_EQ(window->MidiSynthToPC->GetEventCount(), 1);
    folder.Write(IniName(), "[MidiDevices]\nInput=Elsewhere\n");

    Click(window->lbMidiIn, 0);

    EXPECT_EQ(window->MidiSynthToPC->PortState(), misOpen);
    EXPECT_EQ(window->MidiSynthToPC->GetEventCount(), 0);
    EXPECT_EQ(folder.Text(IniName()), "[MidiDevices]\nInput=DW In\n");
}

TEST_F(WindowTest, TheFirstOfTwoDevicesOfOneNameIsRestored) {
    midi.AddInputDevice("Twin");
    midi.AddInputDevice("Twin");
    midi.AddOutputDevice("Out");
    folder.Write(IniName(), "[MidiDevices]\nInput=Twin\n");
    Open();
    EXPECT_EQ(window->iMidiIn, 0);
    EXPECT_EQ(window->MidiSynthToPC->DeviceID(), 0u);
}

TEST_F(WindowTest, ADeviceNamedNoneIsTakenForNoDevice) {
    midi.AddInputDevice("None");
    midi.AddInputDevice("Real");
    midi.AddOutputDevice("Out");
    folder.Write(IniName(), "[MidiDevices]\nInput=none\n");
    Open();
    EXPECT_EQ(window->lbMidiIn->currentRow(), 0);
    EXPECT_EQ(window->iMidiIn, -1);
    EXPECT_FALSE(midi.IsOpen("None"));

    window->lbMidiIn->setCurrentRow(1);
    window->lbMidiInClick();
    window->lbMidiIn->setCurrentRow(0);
    window->lbMidiInClick();
    EXPECT_EQ(window->iMidiIn, -1);
    EXPECT_FALSE(midi.IsOpen("Real"));
}

TEST_F(PortSelectionTest, AnInputThatWillNotOpenIsReportedAndStartUpGoesOn) {
    Remember("DW In", "DW Out", "None", "BCR Out");
    midi.FailNext(LoopbackCall::OpenInput, MidiResult::kAllocated);
    Open();

    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, ShownKind::ErrorBox);
    EXPECT_EQ(dialogs.shown[0].text.toStdString(),
              window->MidiSynthToPC->MidiInErrorString(MidiResult::kAllocated));
    // The index holds the device, the port stays closed, the key keeps its old value;
    // the rest of start-up ran.
    EXPECT_EQ(window->iMidiIn, 0);
    EXPECT_EQ(window->MidiSynthToPC->PortState(), misClosed);
    EXPECT_TRUE(midi.IsOpen("DW Out"));
    EXPECT_TRUE(midi.IsOpen("BCR Out"));
    EXPECT_EQ(window->params[0].label, window->lBut36);
    EXPECT_EQ(window->pcGraphMidi->currentWidget(), window->tsMidi);

    // The same on a click: the error reaches the caller, nothing is written.
    folder.Write(IniName(), "[MidiDevices]\nInput=Before\n");
    midi.FailNext(LoopbackCall::OpenInput, MidiResult::kAllocated);
    window->lbMidiIn->setCurrentRow(1);
    EXPECT_THROW(window->lbMidiInClick(), EMidiInputError);
    EXPECT_EQ(window->iMidiIn, 1);
    EXPECT_EQ(window->MidiSynthToPC->PortState(), misClosed);
    EXPECT_EQ(folder.Text(IniName()), "[MidiDevices]\nInput=Before\n");

    // Shut-down remembers the device the index holds.
    Close();
    EXPECT_EQ(Devices(), "[MidiDevices]\nInput=BCR In\nOutput=DW Out\nCtrlOutput=BCR Out\n");
}

TEST_F(PortSelectionTest, AnOutputThatWillNotOpenIsChosenWithoutAWord) {
    Remember("DW In", "DW Out", "BCR In", "BCR Out");
    midi.FailNext(LoopbackCall::OpenOutput, MidiResult::kAllocated);
    Open();

    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(window->iMidiOut, 0);
    EXPECT_EQ(window->MidiPCToSynth->PortState(), mosClosed);
    EXPECT_FALSE(window->bGetPatch->isHidden());
    Close();
    EXPECT_EQ(Devices(), DevicesIni("DW In", "DW Out", "BCR In", "BCR Out"));
}

TEST_F(PortSelectionTest, AClickOnARowRunsItsHandlerAndItsErrorReachesTheErrorBox) {
    Open();
    dialogs.Clear();
    TestDialogs().Clear();
    window->lbMidiOut->setCurrentRow(0);
    emit window->lbMidiOut->itemClicked(window->lbMidiOut->item(0));
    EXPECT_TRUE(midi.IsOpen("DW Out"));

    // The window's own dialogs show it; nothing goes round through the application.
    midi.FailNext(LoopbackCall::OpenInput, MidiResult::kAllocated);
    window->lbMidiIn->setCurrentRow(0);
    emit window->lbMidiIn->itemClicked(window->lbMidiIn->item(0));
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, ShownKind::ErrorBox);
    EXPECT_TRUE(TestDialogs().shown.empty());
    EXPECT_EQ(window->MidiSynthToPC->PortState(), misClosed);
}

TEST_F(WindowTest, WithoutAnyInputDeviceTheProgramSaysSoAndEndsAfterStartUp) {
    midi.AddOutputDevice("Out Only");
    Open();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, "You need a Midi interface for this program to work.");
    EXPECT_EQ(dialogs.shown[0].type, DialogType::Error);
    EXPECT_EQ(dialogs.shown[0].buttons, DialogButtons::Ok);
    EXPECT_TRUE(TestApplication().Terminated());
    // The rest of start-up still ran.
    EXPECT_EQ(window->lbMidiOut->count(), 2);
    EXPECT_EQ(window->params[24].label, window->lEnc20);
    EXPECT_EQ(window->pcGraphMidi->currentWidget(), window->tsMidi);
}

} // namespace
