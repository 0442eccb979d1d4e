// A synthesizer on another MIDI channel than 1: the channel remembered is used for every
// message and only its dumps are taken; a dump on another channel is named on the "Midi"
// page with a button that moves the editor to it.
#include "library/patch_library.h"
#include "sim/dw6000_patch.h"
#include "synth/synth_channel.h"
#include "synth/synth_link.h"
#include "synth_link_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

namespace {

const Bytes kRequestOn5{0xF0, 0x42, 0x34, 0x04, 0x10, 0xF7};

class SynthChannelTest : public SynthLinkTest {
protected:
    void SynthOn5(bool strict) {
        synth = Dw6000Sim(Dw6000Settings{.channel = 5, .strictChannel = strict});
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

    TSynthChannel& Channel() const { return *window->SynthChannel; }
};

TEST_F(SynthChannelTest, TheRememberedChannelCarriesEveryMessageAndItsDumpIsTaken) {
    SynthOn5(true);
    ConnectSynth();
    OpenWith("SynthChannel=5\n");
    ASSERT_TRUE(ControllerGot(kParamCount));
    EXPECT_EQ(Channel().seChannel->value(), 5);
    EXPECT_EQ(SentTo("DW Out"), std::vector<Bytes>{kRequestOn5});
    EXPECT_TRUE(ShowsEditBuffer());
    synth.TakeLog();

    // A turn of the encoder over "VCF Cutoff" reaches the synthesizer on its channel.
    const ParamRow& cutoff = kParamRows[6];
    midi.Inject("BCR In", {0xB0, uint8_t(cutoff.bcrController), 40});
    midi.WaitDelivered("BCR In");
    Settle();
    ASSERT_TRUE(WaitUntil("the parameter change", [&] { return SentTo("DW Out").size() == 2; }));
    EXPECT_EQ(SentTo("DW Out").back()[2], 0x34);
    EXPECT_EQ(synth.TakeLog(), std::vector<std::string>{"VCF Cutoff = 40"});
    EXPECT_TRUE(Channel().lChannelNote->isHidden());
}

TEST_F(SynthChannelTest, AFileWithoutTheKeyOrWithANumberOutOfRangeGivesChannelOne) {
    for (const std::string keys :
         {"", "SynthChannel=0\n", "SynthChannel=17\n", "SynthChannel=x\n"}) {
        SCOPED_TRACE(keys);
        OpenWith(keys);
        EXPECT_EQ(Channel().seChannel->value(), 1);
        EXPECT_EQ(window->Synth().Channel(), 0);
        EXPECT_EQ(SentTo("DW Out").front()[2], 0x30);
        Close();
        midi.ClearSent("DW Out");
    }
}

// A synthesizer that answers a request on any channel with its own channel's dump.
TEST_F(SynthChannelTest, ADumpOnAnotherChannelIsNamedAndItsButtonMovesTheEditorThere) {
    SynthOn5(false);
    ConnectSynth();
    OpenWith("");
    ASSERT_TRUE(WaitUntil("the note", [&] { return !Channel().lChannelNote->isHidden(); }));
    EXPECT_EQ(Channel().lChannelNote->text(),
              QStringLiteral("The DW-6000 answers on MIDI channel 5, not 1."));
    EXPECT_EQ(Channel().bUseChannel->text(), QStringLiteral("Use Channel 5"));
    EXPECT_EQ(Channel().bUseChannel->accessibleName(), QStringLiteral("Use Channel 5"));
    EXPECT_TRUE(midi.Sent("BCR Out").empty()); // the dump was not taken

    midi.ClearSent("DW Out");
    Channel().bUseChannel->click();
    ASSERT_TRUE(ControllerGot(kParamCount));
    EXPECT_EQ(SentTo("DW Out").front(), kRequestOn5);
    EXPECT_TRUE(ShowsEditBuffer());
    EXPECT_EQ(Channel().seChannel->value(), 5);
    EXPECT_TRUE(Channel().lChannelNote->isHidden());
    EXPECT_TRUE(Channel().bUseChannel->isHidden());
    EXPECT_NE(folder.Text(IniName()).find("SynthChannel=5"), std::string::npos);

    // Chosen in the spin box, a channel is used at once and kept.
    midi.ClearSent("DW Out");
    Channel().seChannel->setValue(16);
    EXPECT_EQ(SentTo("DW Out"), (std::vector<Bytes>{{0xF0, 0x42, 0x3F, 0x04, 0x10, 0xF7}}));
    Close();
    Open();
    Settle();
    EXPECT_EQ(Channel().seChannel->value(), 16);
    EXPECT_EQ(Channel().seChannel->accessibleName(), QStringLiteral("DW-6000 MIDI channel"));
}

// A backup speaks to the synthesizer on the channel it started on: a channel chosen
// meanwhile ends it, so that no answer from the other channel is taken for a program.
TEST_F(SynthChannelTest, AChannelChosenDuringABackupCancelsIt) {
    OpenWith("");
    window->PatchLibrary->bBackup->click();
    ASSERT_TRUE(window->PatchLibrary->Busy());
    midi.ClearSent("DW Out");
    Channel().seChannel->setValue(5);
    EXPECT_FALSE(window->PatchLibrary->Busy());
    // The synthesizer the backup spoke to is given the edit back on its channel; then
    // the patch is asked for on the new one.
    const std::vector<Bytes> sent = SentTo("DW Out");
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back(), kRequestOn5);
    for (std::size_t i = 0; i + 1 < sent.size(); ++i)
        EXPECT_EQ(sent[i][2], 0x30) << i;
}

} // namespace
