#include "synth/synth_channel.h"

#include "platform/shell/dialogs.h"
#include "platform/shell/ini_file.h"
#include "synth/dw6000_sysex.h"
#include "synth/synth_link.h"

#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

namespace {

const QString kSection = QStringLiteral("MidiDevices");
// Absent from files of editors that spoke on channel 1 only, which read as channel 1.
const QString kKey = QStringLiteral("SynthChannel");

} // namespace

TSynthChannel::TSynthChannel(QWidget& panel, Dialogs& dialogs, QObject* parent) : QObject(parent) {
    // Beside the caption "To -> DW6000": the channel belongs to what goes to it.
    seChannel = new QSpinBox(&panel);
    seChannel->setObjectName(QStringLiteral("seChannel"));
    seChannel->setRange(1, kMidiChannels);
    seChannel->setPrefix(QStringLiteral("Ch "));
    seChannel->setAccessibleName(QStringLiteral("DW-6000 MIDI channel"));
    seChannel->setToolTip(QStringLiteral("The DW-6000's MIDI channel (1-16)"));
    seChannel->setGeometry(118, 109, 62, 20);

    lChannelNote = new QLabel(&panel);
    lChannelNote->setObjectName(QStringLiteral("lChannelNote"));
    lChannelNote->setWordWrap(true);
    lChannelNote->setStyleSheet(QStringLiteral("color: #FFFF00;"));
    lChannelNote->setGeometry(7, 602, 179, 28);
    bUseChannel = new QPushButton(&panel);
    bUseChannel->setObjectName(QStringLiteral("bUseChannel"));
    bUseChannel->setGeometry(9, 632, 159, 22);
    ShowNote(false);

    ConnectGuarded(dialogs, seChannel, &QSpinBox::valueChanged, this, [this](int userChannel) {
        if (link && userChannel - 1 != link->Channel())
            Use(userChannel);
    });
    ConnectGuarded(dialogs, bUseChannel, &QPushButton::clicked, this, [this] {
        if (heard >= 0)
            Use(heard + 1);
    });
}

void TSynthChannel::Restore(IniFile& ini_, SynthLink& link_) {
    ini = &ini_;
    link = &link_;
    int userChannel = ini->ReadInteger(kSection, kKey, 1);
    if (userChannel < 1 || userChannel > kMidiChannels)
        userChannel = 1;
    link->SetChannel(userChannel - 1);
    const QSignalBlocker quiet(seChannel);
    seChannel->setValue(userChannel);
}

void TSynthChannel::HeardOn(int channel) {
    heard = channel;
    lChannelNote->setText(QStringLiteral("The DW-6000 answers on MIDI channel %1, not %2.")
                              .arg(channel + 1)
                              .arg(link ? link->Channel() + 1 : 1));
    bUseChannel->setText(QStringLiteral("Use Channel %1").arg(channel + 1));
    bUseChannel->setAccessibleName(bUseChannel->text());
    ShowNote(true);
}

void TSynthChannel::Use(int userChannel) {
    ShowNote(false);
    {
        const QSignalBlocker quiet(seChannel);
        seChannel->setValue(userChannel);
    }
    // A backup or write in progress (or about to begin) speaks to the synthesizer on the
    // old channel: its answers would now be taken from another one.
    link->Cancel();
    link->SetChannel(userChannel - 1);
    ini->WriteInteger(kSection, kKey, userChannel);
    link->RequestPatch();
}

void TSynthChannel::ShowNote(bool shown) {
    if (!shown)
        heard = -1;
    lChannelNote->setVisible(shown);
    bUseChannel->setVisible(shown);
}
