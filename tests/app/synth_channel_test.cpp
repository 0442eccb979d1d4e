// The synthesizer's MIDI channel and SysEx form in a real window: SysEx goes with the
// format byte 30 and answers are taken whatever their n; an instrument that takes 3n on
// its own channel only is found by asking again in that form, which is then kept. The
// channel is learned from a program change the DW-6000 sends, or chosen in the spin box;
// the "Midi" page says which, and a backup on a channel not known asks for a program
// chosen on the DW-6000 first.
#include "library/patch_library.h"
#include "sim/dw6000_patch.h"
#include "synth/synth_channel.h"
#include "synth/synth_link.h"
#include "synth_link_fixture.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>

namespace {

const Bytes kRequest{0xF0, 0x42, 0x30, 0x04, 0x10, 0xF7};
const Bytes kRequestOn5{0xF0, 0x42, 0x34, 0x04, 0x10, 0xF7};

class SynthChannelTest : public SynthLinkTest {
protected:
    void SynthOn5(bool sysexOnChannel) {
        synth = Dw6000Sim(Dw6000Settings{.channel = 5, .sysexOnChannel = sysexOnChannel});
    }

    void OpenWith(const std::string& extraKeys) {
        folder.Write(IniName(),
                     QByteArray::fromStdString(DevicesIni("DW In", "DW Out", "BCR In", "BCR Out") +
                                               extraKeys));
        Open();
        Settle();
    }

    bool ShowsEditBuffer() const {
        for (int row = 0; row < kParamCount; ++row)
            if (window->params[row].label->text().toStdString() !=
                Dw6000Fields()[row].Text(synth.EditBuffer()[kParamRows[row].dumpIndex]))
                return false;
        return true;
    }

    bool Keeps(const std::string& line) const {
        return folder.Text(IniName()).find(line + "\n") != std::string::npos;
    }

    QString Source() const { return Channel().lChannelSource->text(); }

    TSynthChannel& Channel() const { return *window->SynthChannel; }
};

// Both readings of the format byte, with the editor on the synthesizer's channel 5: the
// patch is fetched and an edit reaches it. One that takes 30 is asked once; one that takes
// only 34 is asked in 30, then in 34, which is kept for the next start.
TEST_F(SynthChannelTest, EitherReadingOfTheFormatByteIsFetchedAndEdited) {
    for (const bool onChannel : {false, true}) {
        SCOPED_TRACE(onChannel ? "3n only" : "30 only");
        SynthOn5(onChannel);
        ConnectSynth();
        OpenWith("SynthChannel=5\n");
        ASSERT_TRUE(ControllerGot(kParamCount));
        EXPECT_EQ(Channel().seChannel->value(), 5);
        const std::vector<Bytes> asked =
            onChannel ? std::vector<Bytes>{kRequest, kRequestOn5} : std::vector<Bytes>{kRequest};
        EXPECT_EQ(SentTo("DW Out"), asked);
        EXPECT_TRUE(ShowsEditBuffer());
        EXPECT_TRUE(Keeps(onChannel ? "SynthSysex=3n" : "SynthSysex=30"));
        synth.TakeLog();

        const ParamRow& cutoff = kParamRows[6];
        midi.Inject("BCR In", {0xB0, uint8_t(cutoff.bcrController), 40});
        midi.WaitDelivered("BCR In");
        Settle();
        ASSERT_TRUE(WaitUntil("the parameter change",
                              [&] { return SentTo("DW Out").size() == (onChannel ? 3u : 2u); }));
        EXPECT_EQ(SentTo("DW Out").back()[2], onChannel ? 0x34 : 0x30);
        EXPECT_EQ(synth.TakeLog(), std::vector<std::string>{"VCF Cutoff = 40"});

        // Kept: the next start asks in the form that was answered, once.
        Close();
        midi.ClearSent("DW Out");
        midi.ClearSent("BCR Out");
        Open();
        Settle();
        ASSERT_TRUE(ControllerGot(kParamCount));
        EXPECT_EQ(SentTo("DW Out").front(), onChannel ? kRequestOn5 : kRequest);
        Close();
        midi.ClearSent("DW Out");
        midi.ClearSent("BCR Out");
    }
}

TEST_F(SynthChannelTest, AFileWithoutTheKeyOrWithANumberOutOfRangeGivesChannelOneNotKnown) {
    for (const std::string keys : {"", "SynthChannel=0\nSynthChannelSource=chosen\n",
                                   "SynthChannel=17\n", "SynthChannel=x\n"}) {
        SCOPED_TRACE(keys);
        OpenWith(keys);
        EXPECT_EQ(Channel().seChannel->value(), 1);
        EXPECT_EQ(window->Synth().Channel(), 0);
        EXPECT_EQ(SentTo("DW Out").front()[2], 0x30);
        EXPECT_EQ(Source(), "MIDI channel 1: not known yet: choose a program on the DW-6000");
        EXPECT_FALSE(Channel().Confirmed());
        Close();
        midi.ClearSent("DW Out");
    }
}

// A program chosen on the DW-6000's panel announces its channel: the editor moves there,
// says it was seen, and keeps it so. A channel chosen in the spin box is said to be chosen
// by the user, and kept so.
TEST_F(SynthChannelTest, TheChannelIsSeenInAProgramChangeOrChosen) {
    synth = Dw6000Sim(Dw6000Settings{.channel = 7, .sysexOnChannel = true});
    ConnectSynth();
    OpenWith("SynthChannel=5\n");
    EXPECT_EQ(Channel().seChannel->value(), 5);
    EXPECT_EQ(Source(), "MIDI channel 5: not known yet: choose a program on the DW-6000");
    EXPECT_EQ(Channel().lChannelSource->accessibleName(),
              QStringLiteral("Where the DW-6000 MIDI channel comes from"));

    midi.ClearSent("BCR Out");
    for (const MidiMessage& change : synth.SelectProgram(12))
        FromSynth(change);
    EXPECT_EQ(Channel().seChannel->value(), 7);
    EXPECT_EQ(window->Synth().Channel(), 6);
    EXPECT_EQ(Source(), "MIDI channel 7: seen on the DW-6000");
    EXPECT_TRUE(Keeps("SynthChannel=7"));
    EXPECT_TRUE(Keeps("SynthChannelSource=seen"));
    // The new program's patch is asked for, and comes once the form is found.
    ASSERT_TRUE(ControllerGot(kParamCount));
    EXPECT_TRUE(ShowsEditBuffer());
    Close();
    Open();
    Settle();
    EXPECT_EQ(Source(), "MIDI channel 7: seen on the DW-6000");
    EXPECT_TRUE(Channel().Confirmed());

    midi.ClearSent("DW Out");
    Channel().seChannel->setValue(16);
    EXPECT_EQ(SentTo("DW Out"), (std::vector<Bytes>{{0xF0, 0x42, 0x3F, 0x04, 0x10, 0xF7}}));
    EXPECT_EQ(Source(), "MIDI channel 16: chosen by you");
    Close();
    Open();
    Settle();
    EXPECT_EQ(Channel().seChannel->value(), 16);
    EXPECT_EQ(Source(), "MIDI channel 16: chosen by you");
    EXPECT_EQ(Channel().seChannel->accessibleName(), QStringLiteral("DW-6000 MIDI channel"));
}

// A backup or a bank's write on a channel not known sends nothing and asks for a program
// chosen on the DW-6000; once one has been, the backup runs on that channel.
TEST_F(SynthChannelTest, ABackupOnAChannelNotKnownAsksForAProgramChosenFirst) {
    synth = Dw6000Sim(Dw6000Settings{.channel = 3});
    ConnectSynth();
    OpenWith("");
    ASSERT_TRUE(ControllerGot(kParamCount));
    midi.ClearSent("DW Out");
    window->PatchLibrary->bBackup->click();
    EXPECT_FALSE(window->PatchLibrary->Busy());
    EXPECT_TRUE(SentTo("DW Out").empty());
    EXPECT_TRUE(window->PatchLibrary->lStatus->toPlainText().startsWith(
        QStringLiteral("The backup changes program on the DW-6000's MIDI channel, which is not "
                       "known yet: choose a program on the DW-6000")))
        << window->PatchLibrary->lStatus->toPlainText().toStdString();

    for (const MidiMessage& change : synth.SelectProgram(0))
        FromSynth(change);
    ASSERT_TRUE(Channel().Confirmed());
    ASSERT_TRUE(WaitUntil("the new program's patch", [&] { return SentTo("DW Out").size() == 1; }));
    Settle();
    window->PatchLibrary->bBackup->click();
    ASSERT_TRUE(WaitUntil("the backup to end", [&] { return !window->PatchLibrary->Busy(); }));
    // Every program change went on the channel seen.
    int changes = 0;
    for (const Bytes& sent : SentTo("DW Out"))
        if ((sent[0] & 0xF0) == 0xC0) {
            EXPECT_EQ(sent[0], 0xC2);
            ++changes;
        }
    // Program 11 was playing: its first answer is the sound before the change, so it is
    // asked again at the end.
    EXPECT_EQ(changes, 65);
}

// A backup speaks to the synthesizer on the channel it started on: a channel chosen
// meanwhile ends it, so that no answer from the other channel is taken for a program.
TEST_F(SynthChannelTest, AChannelChosenDuringABackupCancelsIt) {
    OpenWith("SynthChannelSource=chosen\n");
    window->PatchLibrary->bBackup->click();
    ASSERT_TRUE(window->PatchLibrary->Busy());
    midi.ClearSent("DW Out");
    Channel().seChannel->setValue(5);
    EXPECT_FALSE(window->PatchLibrary->Busy());
    // The synthesizer the backup spoke to is given the edit back; then the patch is asked
    // for again, in 30 as ever.
    const std::vector<Bytes> sent = SentTo("DW Out");
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back(), kRequest);
    for (std::size_t i = 0; i + 1 < sent.size(); ++i)
        EXPECT_EQ(sent[i][2], 0x30) << i;
}

} // namespace
