// "Send Sysex to  BCR": finding the set-up file, sending its messages paced while the
// window goes on, and the button and cursor coming back however the send ends. With the
// controller's input chosen, the send checked against the simulated BCR2000's answers.
#include "app/synth_link_fixture.h"
#include "controller/bcl_message.h"
#include "controller/checked_setup_send.h"
#include "controller/layout_keeper.h"
#include "history/history_controls.h"
#include "midi/midi_output.h"
#include "sim/bcr2000_sim.h"
#include "support/qt_test_main.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace {

Bytes Message(uint8_t tag, std::size_t length) {
    Bytes message(length, tag);
    message.front() = 0xF0;
    message.back() = 0xF7;
    return message;
}

QByteArray FileOf(const std::vector<Bytes>& parts) {
    QByteArray file;
    for (const Bytes& part : parts)
        file.append(reinterpret_cast<const char*>(part.data()),
                    static_cast<qsizetype>(part.size()));
    return file;
}

class SendSetupFileTest : public SynthLinkTest {
protected:
    SendSetupFileTest() {
        // Paced: the controller's input is not chosen, so no answer can be heard.
        bcrIn = "None";
        midi.Connect("BCR Out", [this](const Bytes&) { NoteCursor(); });
    }

    // Whether the busy cursor shows while a message goes out.
    void NoteCursor() {
        const QCursor* cursor = QGuiApplication::overrideCursor();
        busyWhileSending.push_back(cursor != nullptr && cursor->shape() == Qt::WaitCursor);
    }

    // Through the button's signal, as a user's click, so an error takes the window's
    // route to the error box; returns once the send is over.
    void Click() {
        window->bLoadBCR->click();
        EXPECT_TRUE(WaitUntil("the send button enabled again",
                              [&] { return window->bLoadBCR->isEnabled(); }));
    }

    // What went to the controller that was the set-up file's.
    std::vector<Bytes> FileSent() const {
        std::vector<Bytes> file;
        for (const Bytes& message : SentTo("BCR Out"))
            if (message.front() == 0xF0)
                file.push_back(message);
        return file;
    }

    // A patch from the synthesizer; the control changes its arrival sent the controller.
    std::vector<Bytes> PatchArrives() {
        midi.ClearSent("BCR Out");
        FromSynth(Dump(synth.Program(Dw6000ProgramFromName("23"))));
        EXPECT_TRUE(ControllerGot(kParamCount));
        const std::vector<Bytes> shown = SentTo("BCR Out");
        midi.ClearSent("BCR Out");
        busyWhileSending.clear();
        return shown;
    }

    template <typename T>
    static std::vector<T> Joined(std::vector<T> first, const std::vector<T>& then) {
        first.insert(first.end(), then.begin(), then.end());
        return first;
    }

    // A paced send's end says that it went unchecked, and what a line lost costs.
    void ExpectToldUnchecked(std::size_t messages) const {
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].kind, ShownKind::PlainMessage);
        EXPECT_EQ(dialogs.shown[0].text.toStdString(),
                  "The " + std::to_string(messages) +
                      " messages of the set-up file went to the BCR2000 unchecked: without the "
                      "controller's input the editor cannot hear its answers. If a line was "
                      "lost on the way, the controller refused it and every line after it, "
                      "since it takes lines only in sequence. To have each line checked, "
                      "choose the controller's input on the \"Midi\" page and send again.");
    }

    // The send is over and left nothing behind.
    void ExpectReadyAgain() const {
        EXPECT_TRUE(window->bLoadBCR->isEnabled());
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }

    std::vector<bool> busyWhileSending;
};

// The file's messages paced, then the patch shown again: the lines reset the controls
// they program.
TEST_F(SendSetupFileTest, SendsEachMessageWholeAndPausesAfterItThenShowsThePatch) {
    // A message longer than the 1001-byte working buffer goes out whole too.
    const std::vector<Bytes> messages = {Message(1, 12), Message(2, 3000), Message(3, 1001)};
    const QByteArray file =
        FileOf({{0x11, 0x22}, messages[0], {0x33}, messages[1], messages[2], {0x44, 0xF0, 5}});
    folder.Write("Quorvin.SYX", file);
    OpenOn();
    const std::vector<Bytes> patchShown = PatchArrives();
    dialogs.Clear();
    Click();
    ASSERT_TRUE(ControllerGot(messages.size() + kParamCount));
    ExpectToldUnchecked(messages.size());
    EXPECT_EQ(SentTo("BCR Out"), Joined(messages, patchShown));
    const auto sent = midi.Sent("BCR Out");
    for (std::size_t k = 1; k < messages.size(); ++k)
        EXPECT_GE(sent[k].time - sent[k - 1].time, std::chrono::milliseconds(10)) << k;
    EXPECT_EQ(busyWhileSending, Joined(std::vector<bool>(messages.size(), true),
                                       std::vector<bool>(kParamCount, false)));
    EXPECT_EQ(window->bcrSetupStream, Bytes(file.begin(), file.end()));
    ExpectReadyAgain();
}

// Compare toggled while the file goes out: the controller takes the file undisturbed,
// and the compare button is lit after it with the patch, since the file darkens it.
TEST_F(SendSetupFileTest, TheCompareButtonWaitsForTheFileAndIsLitAgainAfterIt) {
    const std::vector<Bytes> messages = {Message(1, 10), Message(2, 10), Message(3, 10)};
    folder.Write("Quorvin.SYX", FileOf(messages));
    OpenOn();
    const std::vector<Bytes> patchShown = PatchArrives();
    window->bLoadBCR->click();
    ASSERT_FALSE(window->bLoadBCR->isEnabled());
    window->History->ToggleCompare();
    ASSERT_TRUE(window->History->Model().Comparing());
    EXPECT_TRUE(
        WaitUntil("the send button enabled again", [&] { return window->bLoadBCR->isEnabled(); }));
    ASSERT_TRUE(ControllerGot(messages.size() + kParamCount + 1));
    // The patch's messages are spaced; the light goes among them, after the file.
    std::vector<Bytes> sent = SentTo("BCR Out");
    const auto light = std::find(sent.begin(), sent.end(), Bytes{0xB0, 104, 127});
    ASSERT_NE(light, sent.end());
    EXPECT_GE(light - sent.begin(), std::ptrdiff_t(messages.size()));
    sent.erase(light);
    EXPECT_EQ(sent, Joined(messages, patchShown));
}

// The window goes on during the send: the button counts the messages sent, clicks
// that come meanwhile start nothing, and a patch that comes meanwhile reaches the
// controller after the file.
TEST_F(SendSetupFileTest, TheWindowGoesOnDuringTheSendAndClicksStartNothing) {
    const std::vector<Bytes> messages = {Message(1, 10), Message(2, 10), Message(3, 10)};
    folder.Write("Quorvin.SYX", FileOf(messages));
    OpenOn();
    dialogs.Clear();
    midi.ClearSent("BCR Out");
    std::vector<std::string> buttonAtSend;
    midi.Connect("BCR Out", [&](const Bytes& bytes) {
        if (bytes.front() != 0xF0)
            return;
        buttonAtSend.push_back(window->bLoadBCR->text().toStdString());
        if (buttonAtSend.size() > 1)
            return;
        // A user's click, queued as the window system queues it, and a direct call.
        const QPointF at(5, 5);
        QCoreApplication::postEvent(
            window->bLoadBCR, new QMouseEvent(QEvent::MouseButtonPress, at, at, Qt::LeftButton,
                                              Qt::LeftButton, Qt::NoModifier));
        QCoreApplication::postEvent(window->bLoadBCR,
                                    new QMouseEvent(QEvent::MouseButtonRelease, at, at,
                                                    Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
        window->bLoadBCRClick();
        midi.Inject("DW In", Dump(Dw6000Patch{}));
    });
    Click();
    ASSERT_TRUE(ControllerGot(messages.size() + kParamCount));
    Settle();

    const std::vector<Bytes> sent = SentTo("BCR Out");
    ASSERT_EQ(sent.size(), messages.size() + kParamCount);
    EXPECT_EQ(std::vector<Bytes>(sent.begin(), sent.begin() + 3), messages);
    EXPECT_EQ(buttonAtSend,
              (std::vector<std::string>{"Send Sysex to  BCR", "Sending 1 of 3", "Sending 2 of 3"}));
    EXPECT_EQ(window->bLoadBCR->text(), "Send Sysex to  BCR");
    ExpectToldUnchecked(messages.size());
    ExpectReadyAgain();
}

TEST_F(SendSetupFileTest, WithoutTheFileSaysSoAndSendsNothing) {
    OpenOn();
    dialogs.Clear();
    Click();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, ShownKind::PlainMessage);
    EXPECT_EQ(dialogs.shown[0].text, "Can't Find BCR sysex file (Quorvin.SYX) ");
    EXPECT_TRUE(SentTo("BCR Out").empty());
    ExpectReadyAgain();
}

TEST_F(SendSetupFileTest, TakesTheCurrentFolderFileFirstThenTheInstalledOne) {
    const Bytes own = Message(1, 6), installed = Message(2, 9);
    dataFolder.Write("Quorvin.SYX", FileOf({installed}));
    OpenOn();
    dialogs.Clear();
    Click();
    EXPECT_EQ(FileSent(), std::vector<Bytes>{installed});
    ExpectToldUnchecked(1);

    folder.Write("Quorvin.SYX", FileOf({own}));
    midi.ClearSent("BCR Out");
    dialogs.Clear();
    Click();
    EXPECT_EQ(FileSent(), std::vector<Bytes>{own});
    ExpectToldUnchecked(1);
    ExpectReadyAgain();
}

TEST_F(SendSetupFileTest, WarnsWhenThePartnerResetTheControllerOutput) {
    folder.Write("Quorvin.SYX", FileOf({Message(1, 5)}));
    OpenOn();
    // The synthesizer takes the controller's output device; its button stays.
    dialogs.answers.push_back(DialogAnswer::Yes);
    window->lbMidiOut->setCurrentRow(1);
    window->lbMidiOutClick();
    ASSERT_EQ(window->MidiPCtoBC->PortState(), mosClosed);
    ASSERT_FALSE(window->bLoadBCR->isHidden());
    midi.ClearSent("BCR Out");
    dialogs.Clear();
    Click();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, ShownKind::MessageDialog);
    EXPECT_EQ(dialogs.shown[0].type, DialogType::Warning);
    EXPECT_EQ(dialogs.shown[0].buttons, DialogButtons::Ok);
    EXPECT_EQ(dialogs.shown[0].text, "No Midi output device selected for the BCR");
    EXPECT_TRUE(SentTo("BCR Out").empty());
    EXPECT_EQ(window->bcrSetupStream, Message(1, 5)) << "loaded before the port is looked at";
    ExpectReadyAgain();
}

// A controller output chosen but not there: remembered from an earlier run, or gone
// while the editor runs.
TEST_F(SendSetupFileTest, NamesTheChosenControllerThatIsNotConnected) {
    struct Case {
        const char* what;
        std::string device;
        bool removed;
    };
    const Case cases[] = {{"absent at start-up", "Gone BCR", false},
                          {"gone since", "BCR Out", true}};
    folder.Write("Quorvin.SYX", FileOf({Message(1, 5)}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenOn("DW Out", c.device);
        if (c.removed) {
            midi.RemoveOutputDevice(c.device);
            ASSERT_TRUE(WaitUntil("the controller's output closed",
                                  [&] { return window->MidiPCtoBC->PortState() == mosClosed; }));
        }
        ASSERT_FALSE(window->bLoadBCR->isHidden());
        dialogs.Clear();
        Click();
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].kind, ShownKind::MessageDialog);
        EXPECT_EQ(dialogs.shown[0].type, DialogType::Warning);
        EXPECT_EQ(dialogs.shown[0].text.toStdString(),
                  "The controller's output device \"" + c.device +
                      "\" is not connected; nothing was sent.");
        ExpectReadyAgain();
        Close();
    }
    EXPECT_TRUE(SentTo("BCR Out").empty());
}

TEST_F(SendSetupFileTest, AControllerOutputThatGoesDuringTheSendStopsItWithAWarning) {
    folder.Write("Quorvin.SYX", FileOf({Message(1, 10), Message(2, 10), Message(3, 10)}));
    OpenOn();
    dialogs.Clear();
    midi.ClearSent("BCR Out");
    midi.Connect("BCR Out", [&](const Bytes&) { midi.RemoveOutputDevice("BCR Out"); });
    Click();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].type, DialogType::Warning);
    EXPECT_EQ(dialogs.shown[0].text, "The controller output closed during the send of the "
                                     "set-up file: 1 of its 3 messages were sent.");
    EXPECT_EQ(SentTo("BCR Out").size(), 1u);
    ExpectReadyAgain();
}

TEST_F(SendSetupFileTest, RefusesAMessageTooLongToSendBeforeSendingAny) {
    folder.Write("Quorvin.SYX", FileOf({Message(1, 10), Message(2, 70000), Message(3, 10)}));
    OpenOn();
    dialogs.Clear();
    Click();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, ShownKind::ErrorBox);
    EXPECT_EQ(dialogs.shown[0].text,
              "Message 2 of the set-up file Quorvin.SYX, at byte 10, is 70000 bytes long; the "
              "controller output takes at most 65535 bytes a message. Nothing was sent.");
    EXPECT_TRUE(SentTo("BCR Out").empty());
    ExpectReadyAgain();
}

TEST_F(SendSetupFileTest, AFailedSendReachesTheErrorBoxAndCanBeTriedAgain) {
    const std::vector<Bytes> messages = {Message(1, 10), Message(2, 10), Message(3, 10)};
    folder.Write("Quorvin.SYX", FileOf(messages));
    OpenOn();
    dialogs.Clear();
    midi.FailNext(LoopbackCall::SendLong, 67);
    Click();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, ShownKind::ErrorBox);
    EXPECT_EQ(dialogs.shown[0].text, "(Long Msg) The hardware is busy with other data.");
    EXPECT_TRUE(FileSent().empty()) << "the send stops at the failing message";
    ExpectReadyAgain();

    dialogs.Clear();
    Click();
    ExpectToldUnchecked(messages.size());
    EXPECT_EQ(FileSent(), messages);
}

// A line lost on the way in a paced send: the controller refuses every later line, since it
// keeps its own count, and no one hears it. The end never says that the send worked.
TEST_F(SendSetupFileTest, ABlindSendThatLosesALineNeverSaysItWorked) {
    const std::vector<std::string> lines = {
        "$rev R1", "$encoder 33", "  .easypar CC 1 37 0 63 absolute", "  .default 5", "$end"};
    std::vector<Bytes> messages;
    for (std::size_t k = 0; k < lines.size(); ++k)
        messages.push_back(BclMessage(static_cast<int>(k), lines[k]));
    folder.Write("Quorvin.SYX", FileOf(messages));
    OpenOn();
    dialogs.Clear();
    Bcr2000Sim bcr;
    std::vector<int> errors; // what the controller answered, unheard
    midi.Connect("BCR Out", [&](const Bytes& bytes) {
        if (bytes != messages[2])
            for (const MidiMessage& answer : bcr.Receive(bytes.data(), bytes.size()))
                errors.push_back(answer.at(9));
    });
    Click();
    EXPECT_EQ(errors, (std::vector<int>{0, 0, 22, 22}));
    EXPECT_FALSE(bcr.Encoder(33).programmed);
    ExpectToldUnchecked(lines.size());
    ExpectReadyAgain();
    midi.Connect("BCR Out", [](const Bytes&) {});
}

TEST_F(SendSetupFileTest, AFileThatCannotBeReadReachesTheErrorBox) {
    // A folder where the file should be: it exists, but reading it fails.
    ASSERT_TRUE(QDir(folder.Path()).mkdir("Quorvin.SYX"));
    OpenOn();
    dialogs.Clear();
    Click();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, ShownKind::ErrorBox);
    EXPECT_TRUE(dialogs.shown[0].text.startsWith("Cannot ")) << dialogs.shown[0].text.toStdString();
    EXPECT_TRUE(SentTo("BCR Out").empty());
    ExpectReadyAgain();
}

// The checked send: the controller's input is chosen, and the simulated BCR2000 behind
// "BCR Out" answers each line into "BCR In" unless it is kept silent.
class CheckedSendTest : public SendSetupFileTest {
protected:
    CheckedSendTest() {
        bcrIn = "BCR In";
        folder.Write("Quorvin.SYX", ToArray(BclFile(kLines)));
        OpenOn();
        // The check whether the controller holds the layout, once its ports opened, is
        // over: unanswered here, it says so.
        EXPECT_TRUE(WaitUntil("the layout's check",
                              [&] { return !window->Layout->lLayout->text().isEmpty(); }));
        dialogs.Clear();
        midi.ClearSent("BCR Out");
    }

    static QByteArray ToArray(const Bytes& bytes) {
        return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                          static_cast<qsizetype>(bytes.size()));
    }

    // The first count lines, as the controller should have got them.
    static std::vector<Bytes> FirstLines(std::size_t count) {
        std::vector<Bytes> lines;
        for (std::size_t k = 0; k < count; ++k)
            lines.push_back(BclMessage(static_cast<int>(k), kLines[k]));
        return lines;
    }

    inline static const std::vector<std::string> kLines = {"$rev R1", "$preset", "  .egroups 4",
                                                           "$end"};
    Bcr2000Sim bcr;
};

// However the send ends, it is told, the button is ready for another try, and the
// controller is shown the patch again, as at its arrival, once the cursor is back.
TEST_F(CheckedSendTest, EachEndIsToldAndTheControllerShownThePatchAgain) {
    struct Case {
        const char* what;
        int refused;                                     // the line's index, -1 for none
        std::function<bool(const Bytes& line)> answered; // or lost on the way
        std::vector<Bytes> lines;                        // sent, in order
        ShownKind kind;
        std::string text;
    };
    const auto all = [](const Bytes&) { return true; };
    int answersToLine2 = 0;
    const Case cases[] = {
        {"all answered", -1, all, FirstLines(4), ShownKind::PlainMessage,
         "The BCR2000 was programmed with 4 lines."},
        {"an answer lost once", -1,
         [&](const Bytes& line) { return line != FirstLines(2)[1] || ++answersToLine2 > 1; },
         Joined(FirstLines(2), FirstLines(4)), ShownKind::PlainMessage,
         "The BCR2000 was programmed with 4 lines at the second try: no answer to line 2, "
         "\"$preset\", had come within a second, so the file was sent again from its first "
         "line."},
        {"$end unanswered", -1, [](const Bytes& line) { return line != FirstLines(4)[3]; },
         FirstLines(4), ShownKind::PlainMessage, "The BCR2000 was programmed with 4 lines."},
        {"refused", 2, all, FirstLines(3), ShownKind::MessageDialog,
         "The BCR2000 refused line 3, \"  .egroups 4\": value out of range (error 11). The "
         "send stopped there."},
        {"silent", -1, [](const Bytes&) { return false; },
         Joined(Joined(FirstLines(1), FirstLines(1)), FirstLines(1)), ShownKind::MessageDialog,
         "No answer to line 1, \"$rev R1\", came within a second in 3 tries, each sent from the "
         "file's first line. The send stopped at line 1. Check the MIDI connection to and from "
         "the BCR2000 and, on JACK, that the server runs with realtime scheduling: JACK drops "
         "the messages of a client that is late."},
    };
    const std::vector<Bytes> patchShown = PatchArrives();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bcr.RefuseLine(c.refused, BclError::ValueOutOfRange);
        midi.Connect("BCR Out", [&](const Bytes& bytes) {
            NoteCursor();
            const MidiMessages answers = bcr.Receive(bytes.data(), bytes.size());
            if (c.answered(bytes))
                for (const Bytes& answer : answers)
                    midi.Inject("BCR In", answer);
        });
        midi.ClearSent("BCR Out");
        busyWhileSending.clear();
        dialogs.Clear();
        Click();
        ASSERT_TRUE(ControllerGot(c.lines.size() + kParamCount));
        EXPECT_EQ(SentTo("BCR Out"), Joined(c.lines, patchShown));
        EXPECT_EQ(busyWhileSending, Joined(std::vector<bool>(c.lines.size(), true),
                                           std::vector<bool>(kParamCount, false)));
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].kind, c.kind);
        if (c.kind == ShownKind::MessageDialog) {
            EXPECT_EQ(dialogs.shown[0].type, DialogType::Warning);
        }
        EXPECT_EQ(dialogs.shown[0].text.toStdString(), c.text);
        EXPECT_EQ(window->bLoadBCR->text(), "Send Sysex to  BCR");
        ExpectReadyAgain();
    }
    midi.Connect("BCR Out", [](const Bytes&) {});
}

} // namespace
