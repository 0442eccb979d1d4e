// The window's traffic with the synthesizer: the dump request, the decode of what comes
// back, and the feedback of the decoded patch to the controller.
#include "instrument_finder/instrument_finder.h"
#include "midi/midi_input.h"
#include "platform/loopback/loopback_midi_services.h"
#include "sim/dw6000_patch.h"
#include "synth_link_fixture.h"
#include "widgets/mbadsr2.h"
#include "widgets/mbgrafsw.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <functional>
#include <map>

namespace {

const Bytes kDumpRequest{0xF0, 0x42, 0x30, 0x04, 0x10, 0xF7};

// Every field at its highest code: each row differs from an all-zero patch.
Dw6000Patch EveryBitSet() {
    Dw6000Patch patch{};
    for (const ParamRow& row : kParamRows)
        patch[row.dumpIndex] |= uint8_t(row.mask);
    return patch;
}

TEST_F(SynthLinkTest, StartUpAsksForThePatchAndShowsTheAnswerEverywhere) {
    ConnectSynth();
    OpenOn();
    ASSERT_TRUE(ControllerGot(kParamCount));

    EXPECT_EQ(SentTo("DW Out"), std::vector<Bytes>{kDumpRequest});
    const Dw6000Patch& patch = synth.EditBuffer();
    std::vector<Bytes> feedback = SentTo("BCR Out");
    // Besides the patch, the controller is asked whether it holds the layout.
    std::erase_if(feedback, [](const Bytes& message) { return message.front() == 0xF0; });
    ASSERT_EQ(feedback.size(), std::size_t(kParamCount));
    for (int row = 0; row < kParamCount; ++row) {
        SCOPED_TRACE(testing::Message() << "row " << row);
        const Dw6000Field& field = Dw6000Fields()[row];
        const uint8_t byte = patch[field.byte];
        EXPECT_EQ(feedback[row],
                  (Bytes{0xB0, uint8_t(kParamRows[row].bcrController), uint8_t(field.Code(byte))}));
        EXPECT_EQ(window->params[row].label->text().toStdString(), field.Text(byte));
    }
    const auto code = [&](int row) {
        return Dw6000Fields()[row].Code(patch[kParamRows[row].dumpIndex]);
    };
    EXPECT_EQ(window->VCFadsr->GetValue(0), 31 - code(9)); // attack: a time
    EXPECT_EQ(window->VCFadsr->GetValue(5), code(13));     // sustain: a level
    EXPECT_EQ(window->VCAadsr->GetValue(6), 31 - code(20));
    EXPECT_EQ(window->gOsc1->State(), code(31));
    EXPECT_EQ(window->gOsc2->State(), code(32));
    EXPECT_TRUE(window->VCFadsr->isVisibleTo(window.get()));
    EXPECT_TRUE(window->VCAadsr->isVisibleTo(window.get()));
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(SynthLinkTest, AProgramChangeOnAnyChannelAsksForThePatchOnlyThroughAnOpenOutput) {
    for (const std::string output : {"DW Out", "None"}) {
        SCOPED_TRACE(output);
        OpenOn(output);
        midi.ClearSent("DW Out");
        for (uint8_t status : {0xC0, 0xC7, 0xCF})
            FromSynth({status, 0x05});
        FromSynth({0x90, 60, 100}); // not a program change
        FromSynth({0xB0, 7, 100});
        const std::vector<Bytes> expected(output == "None" ? 0 : 3, kDumpRequest);
        EXPECT_EQ(SentTo("DW Out"), expected);
        Close();
    }
}

// A request for the patch on a connection just made, at start-up or when the
// synthesizer's output opens again by itself, that no dump answers is sent once more: it
// may have gone before the new connection carried it, or to a synthesizer not yet
// listening. One that is answered is not.
TEST_F(SynthLinkTest, APatchAskedForOnANewConnectionIsAskedForOnceMoreOnlyWhenNoDumpAnswers) {
    // The synthesizer, once connected, stays so: the unanswered cases come first.
    for (const bool answered : {false, true})
        for (const bool reopen : {false, true}) {
            SCOPED_TRACE(testing::Message() << (reopen ? "reopen, " : "start-up, ")
                                            << (answered ? "answered" : "unanswered"));
            if (answered && !reopen)
                ConnectSynth();
            OpenOn();
            if (reopen) {
                midi.RemoveOutputDevice("DW Out");
                Settle();
                midi.ClearSent("BCR Out");
                midi.AddOutputDevice("DW Out");
                if (answered)
                    ConnectSynth();
                Settle();
                EXPECT_EQ(SentTo("DW Out"), std::vector<Bytes>{kDumpRequest});
            }
            if (answered)
                ASSERT_TRUE(ControllerGot(kParamCount));
            else
                EXPECT_TRUE(WaitUntil("a second dump request",
                                      [&] { return SentTo("DW Out").size() == 2; }));
            EXPECT_FALSE(window->patchRefetch->isActive());
            EXPECT_EQ(SentTo("DW Out"), std::vector<Bytes>(answered ? 1 : 2, kDumpRequest));
            EXPECT_TRUE(dialogs.shown.empty());
            Close();
            midi.ClearSent("DW Out");
            midi.ClearSent("BCR Out");
        }
}

// The synthesizer's two devices chosen on the "Midi" page, in either order, have the
// patch asked for once both are open, as start-up does, and it arrives; a choice that
// leaves one of them closed asks nothing.
TEST_F(SynthLinkTest, ChoosingBothOfTheSynthesizersDevicesAsksForThePatchOnce) {
    ConnectSynth();
    for (const bool outputFirst : {false, true}) {
        SCOPED_TRACE(outputFirst ? "output first" : "input first");
        Remember("None", "None", "None", "None");
        Open();
        const auto choose = [&](QListWidget* list, void (TfMidi::*click)(), int row) {
            list->setCurrentRow(row);
            (window.get()->*click)();
            Settle();
        };
        choose(window->lbCtrlIn, &TfMidi::lbCtrlInClick, 1);
        choose(window->lbCtrlOut, &TfMidi::lbCtrlOutClick, 1);
        if (outputFirst)
            choose(window->lbMidiOut, &TfMidi::lbMidiOutClick, 0);
        else
            choose(window->lbMidiIn, &TfMidi::lbMidiInClick, 0);
        EXPECT_EQ(SentTo("DW Out"), std::vector<Bytes>{});

        if (outputFirst)
            choose(window->lbMidiIn, &TfMidi::lbMidiInClick, 0);
        else
            choose(window->lbMidiOut, &TfMidi::lbMidiOutClick, 0);
        ASSERT_TRUE(ControllerGot(kParamCount));
        EXPECT_EQ(SentTo("DW Out"), std::vector<Bytes>{kDumpRequest});
        EXPECT_FALSE(window->patchRefetch->isActive());
        const Dw6000Patch& patch = synth.EditBuffer();
        for (int row = 0; row < kParamCount; ++row) {
            const Dw6000Field& field = Dw6000Fields()[row];
            EXPECT_EQ(window->params[row].label->text().toStdString(),
                      field.Text(patch[field.byte]))
                << field.name;
        }
        Close();
        midi.ClearSent("DW Out");
        midi.ClearSent("BCR Out");
    }
}

// A block decodes row by row as far as it reaches; a block too short for the patch
// says so, and the graphs come back either way. Blocks are handed over as the input
// handler stages them, since a port passes on no SysEx block that lacks its F7.
// No synthesizer behind its output, and nothing on any input, while the panel is polled:
// after three seconds of polls unanswered the MIDI client is made again, and the "Midi"
// page says so.
TEST_F(SynthLinkTest, PollsUnansweredWhileNothingIsHeardMakeTheClientAgainAndSaySo) {
    OpenOn();
    EXPECT_EQ(midi.Renewals(), 0);
    ASSERT_TRUE(WaitUntil(
        "the client made again", [&] { return midi.Renewals() > 0; }, std::chrono::seconds(8)));
    EXPECT_EQ(midi.Renewals(), 1);
    EXPECT_TRUE(window->Finder->lFound->text().startsWith(
        "The DW-6000 answered nothing and no input heard anything for 3 s"))
        << window->Finder->lFound->text().toStdString();
}

TEST_F(SynthLinkTest, BlocksAreDecodedAsFarAsTheyReach) {
    struct Case {
        const char* what;
        std::size_t size;
        int rows; // decoded
        bool tooSmall;
        uint8_t formatByte = 0x30;
        bool endsWithF7 = false; // cut short as a MIDI system delivers it
    };
    const Case cases[] = {
        {"whole dump", 32, 35, false},
        {"no closing F7", 31, 35, false},
        {"30 bytes", 30, 33, true},
        {"header alone", 5, 0, true},
        {"extra bytes within the buffer", 40, 35, false},
        {"extra bytes beyond the buffer", 600, 35, false},
        {"format byte 31: a dump tells no channel", 32, 35, false, 0x31},
        {"format byte 20: no DW-6000 dump", 32, 0, false, 0x20},
        {"24 patch bytes and F7", 30, 31, true, 0x30, true},
    };
    OpenOn();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window->AcceptSynthSysex(Dump(Dw6000Patch{}));
        ASSERT_TRUE(ControllerGot(0));
        midi.ClearSent("BCR Out");
        dialogs.Clear();

        Bytes block = Dump(EveryBitSet());
        block[2] = c.formatByte;
        block.resize(c.size, 0x55);
        if (c.endsWithF7)
            block.back() = 0xF7;
        window->AcceptSynthSysex(block);

        const std::span<const uint8_t> kept = window->StagedSysex().Kept();
        EXPECT_EQ(kept.size(), std::min<std::size_t>(c.size, 44));
        EXPECT_TRUE(std::equal(kept.begin(), kept.end(), block.begin()));
        for (int row = 0; row < kParamCount; ++row)
            EXPECT_EQ(window->params[row].value, row < c.rows ? kParamRows[row].mask : 0)
                << "row " << row;
        ASSERT_TRUE(ControllerGot(std::size_t(c.rows)));
        EXPECT_EQ(midi.Sent("BCR Out").size(), std::size_t(c.rows));
        if (c.tooSmall) {
            ASSERT_EQ(dialogs.shown.size(), 1u);
            EXPECT_EQ(dialogs.shown[0].kind, ShownKind::MessageDialog);
            EXPECT_EQ(dialogs.shown[0].text, "Sysex block too small for patch");
            EXPECT_EQ(dialogs.shown[0].type, DialogType::Error);
            EXPECT_EQ(dialogs.shown[0].buttons, DialogButtons::Ok);
        } else {
            EXPECT_TRUE(dialogs.shown.empty());
        }
        EXPECT_TRUE(window->VCFadsr->isVisibleTo(window.get()));
        EXPECT_TRUE(window->VCAadsr->isVisibleTo(window.get()));
    }
    // The spaced rows take long enough for the editor, following the panel, to ask for the
    // patch again; nothing else goes.
    const Bytes request(kDumpRequestMsg.begin(), kDumpRequestMsg.end());
    for (const auto& sent : midi.Sent("DW Out"))
        EXPECT_EQ(sent.bytes, request) << "a decode sends nothing to the synthesizer";
}

TEST_F(SynthLinkTest, ClosedOutputsStillUpdateLabelsAndPictures) {
    OpenOn("None", "None");
    Dw6000Patch patch = EveryBitSet();
    patch[24] = 0x2B; // Osc1 Wave 5, Osc2 Wave 3
    patch[8] = 0;     // VCF attack 0: the narrowest segment
    FromSynth(Dump(patch));

    EXPECT_EQ(window->lEnc24->text(), "Saxophone");
    EXPECT_EQ(window->lEnc25->text(), "Elec Piano");
    EXPECT_EQ(window->lEnc37->text(), "63");
    EXPECT_EQ(window->lBut36->text(), "INHIBIT");
    EXPECT_EQ(window->gOsc1->State(), 5);
    EXPECT_EQ(window->gOsc2->State(), 3);
    EXPECT_EQ(window->VCFadsr->GetValue(0), 31);
    EXPECT_EQ(window->VCFadsr->GetValue(5), 31);
    EXPECT_TRUE(midi.Sent("DW Out").empty());
    EXPECT_TRUE(midi.Sent("BCR Out").empty());
}

// A port that fails while a patch is decoded is shown in the error box; the screen
// still shows the patch, and the graphs are shown again all the same.
TEST_F(SynthLinkTest, AFailingControllerOutputEndsTheDecodeWithTheGraphsShown) {
    OpenOn();
    midi.FailNext(LoopbackCall::SendShort, 67);
    FromSynth(Dump(EveryBitSet()));

    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, ShownKind::ErrorBox);
    EXPECT_EQ(window->params[0].value, kParamRows[0].mask);
    EXPECT_EQ(window->params[1].value, kParamRows[1].mask) << "the whole patch is shown";
    EXPECT_TRUE(window->VCFadsr->isVisibleTo(window.get()));
    EXPECT_TRUE(window->VCAadsr->isVisibleTo(window.get()));
    // The rows after the one that failed still go.
    ASSERT_TRUE(ControllerGot(kParamCount - 1));

    // The next dump goes through whole.
    midi.ClearSent("BCR Out");
    FromSynth(Dump(EveryBitSet()));
    ASSERT_TRUE(ControllerGot(kParamCount));
    EXPECT_EQ(midi.Sent("BCR Out").size(), std::size_t(kParamCount));
}

// Records a widget hidden and shown within its parent.
class VisibilityLog : public QObject {
public:
    explicit VisibilityLog(QWidget& widget) { widget.installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::HideToParent || event->type() == QEvent::ShowToParent)
            log.push_back(event->type() == QEvent::ShowToParent ? "shown" : "hidden");
        return false;
    }
    std::vector<std::string> log;
};

// A decode and Randomise hide both graphs while they work through the rows, and show
// them once after; the controller is sent every row, spaced, the window not held meanwhile.
TEST_F(SynthLinkTest, WholePatchOperationsHideTheGraphsWhileTheyRun) {
    OpenOn();
    VisibilityLog vcf(*window->VCFadsr);
    VisibilityLog vca(*window->VCAadsr);
    const std::pair<const char*, std::function<void()>> operations[] = {
        {"decode", [&] { FromSynth(Dump(EveryBitSet())); }},
        {"Randomise", [&] { window->Randomise(); }},
    };
    for (const auto& [what, run] : operations) {
        SCOPED_TRACE(what);
        vcf.log.clear();
        vca.log.clear();
        midi.ClearSent("BCR Out");
        run();
        EXPECT_TRUE(window->Feedback().Sending()) << "the patch's messages wait for the window";
        ASSERT_TRUE(ControllerGot(kParamCount));
        EXPECT_EQ(midi.Sent("BCR Out").size(), std::size_t(kParamCount));
        const std::vector<std::string> once{"hidden", "shown"};
        EXPECT_EQ(vcf.log, once);
        EXPECT_EQ(vca.log, once);
    }
}

TEST_F(SynthLinkTest, ADumpRequestThatFailsAtStartUpIsShownAndStartUpGoesOn) {
    ConnectSynth();
    midi.FailNext(LoopbackCall::SendLong, 67);
    OpenOn();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, ShownKind::ErrorBox);
    EXPECT_EQ(window->pcGraphMidi->currentWidget(), window->tsEdit);

    // The input handler is attached: the button's request is answered and shown.
    window->bGetPatch->click();
    EXPECT_TRUE(ControllerGot(kParamCount));
}

// Dialogs that, like a real modal dialog, keep the event loop running while open.
class LoopingDialogs : public ScriptedDialogs {
public:
    std::function<void()> whileOpen;
    DialogAnswer MessageDlg(const QString& text, DialogType type, DialogButtons buttons) override {
        if (whileOpen)
            whileOpen();
        return ScriptedDialogs::MessageDlg(text, type, buttons);
    }
};

TEST_F(SynthLinkTest, InputThatCameDuringAStartUpDialogIsHandledAfterStartUp) {
    // The controller input names the synthesizer's input device: start-up asks.
    folder.Write(IniName(), "[MidiDevices]\nInput=DW In\nOutput=DW Out\nCtrlInput=DW In\n"
                            "CtrlOutput=BCR Out\n");
    Dw6000Patch second = EveryBitSet();
    second[5] = 40;
    LoopingDialogs looping;
    QString labelDuringDialog;
    looping.whileOpen = [&] {
        FromSynth(Dump(Dw6000Patch{}));
        FromSynth(Dump(second));
        // The window is still being made: the only way to it is as the top-level widget.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* opening = qobject_cast<TfMidi*>(top))
                labelDuringDialog = opening->lEnc37->text();
    };
    window = std::make_unique<TfMidi>(TfMidiServices{looping, midi, folder.Path(), folder.Path()});
    ASSERT_EQ(looping.shown.size(), 1u);
    // Made empty, it is given its caption later in start-up, and a value after it.
    EXPECT_EQ(labelDuringDialog, "") << "handled in the middle of start-up";
    EXPECT_TRUE(midi.Sent("BCR Out").empty());

    ASSERT_TRUE(ControllerGot(kParamCount));
    EXPECT_EQ(window->lEnc37->text(), "40") << "the later dump last";
    // The controller ends on the later dump's values.
    std::map<uint8_t, uint8_t> rings;
    for (const Bytes& message : SentTo("BCR Out"))
        rings[message[1]] = message[2];
    EXPECT_EQ(rings[27], 7);
    EXPECT_EQ(rings[37], 40);
    EXPECT_EQ(SentTo("DW Out"), std::vector<Bytes>{kDumpRequest});
    EXPECT_EQ(looping.shown.size(), 1u);
}

} // namespace

namespace {

QColor TextColour(const QLabel* label) {
    return label->palette().color(QPalette::WindowText);
}

// Every remembered device away: the lists are shown, and the value labels, which hold
// their captions, are dimmed until the first patch comes, so that no caption is taken
// for a value. A patch drawn by Randomise shows real values too.
TEST_F(SynthLinkTest, BeforeThePatchComesTheListsShowAndNoLabelLooksLikeAValue) {
    const QColor yellow(255, 255, 0);
    for (const bool dump : {true, false}) {
        SCOPED_TRACE(dump ? "dump" : "Randomise");
        folder.Write(IniName(), "[MidiDevices]\nInput=Gone In\nOutput=Gone Out\n"
                                "CtrlInput=Gone BCR In\nCtrlOutput=Gone BCR Out\n");
        Open();
        Settle();
        EXPECT_EQ(window->pcGraphMidi->currentWidget(), window->tsMidi);
        const QColor dimmed = TextColour(window->params[0].label);
        EXPECT_NE(dimmed, yellow);
        for (const CcParam& param : window->params)
            EXPECT_EQ(TextColour(param.label), dimmed) << param.label->objectName().toStdString();

        if (dump)
            window->AcceptSynthSysex(Dump(Dw6000Patch{}));
        else
            window->Randomise();
        for (const CcParam& param : window->params)
            EXPECT_EQ(TextColour(param.label), yellow) << param.label->objectName().toStdString();
        Close();
    }
}

} // namespace
