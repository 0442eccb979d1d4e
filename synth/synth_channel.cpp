#include "synth/synth_channel.h"

#include "platform/shell/dialogs.h"
#include "platform/shell/ini_file.h"
#include "synth/dw6000_sysex.h"
#include "synth/synth_link.h"

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QSpinBox>

namespace {

const QString kSection = QStringLiteral("MidiDevices");
// Absent from files of editors that spoke on channel 1 only, which read as channel 1.
const QString kChannelKey = QStringLiteral("SynthChannel");
// Absent from files of editors that did not tell: not known yet.
const QString kSourceKey = QStringLiteral("SynthChannelSource");
// Absent until an answer has shown which format byte the synthesizer takes.
const QString kSysexKey = QStringLiteral("SynthSysex");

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

    lChannelSource = new QLabel(&panel);
    lChannelSource->setObjectName(QStringLiteral("lChannelSource"));
    lChannelSource->setAccessibleName(QStringLiteral("Where the DW-6000 MIDI channel comes from"));
    lChannelSource->setWordWrap(true);
    lChannelSource->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // As the finder's message above it: a font and a colour of its own rather than a style
    // sheet, whose font would not follow the window's scale.
    QFont small = lChannelSource->font();
    small.setPointSize(7);
    small.setBold(true);
    lChannelSource->setFont(small);
    QPalette yellow = lChannelSource->palette();
    yellow.setColor(QPalette::WindowText, QColor(0xFF, 0xFF, 0x00));
    lChannelSource->setPalette(yellow);
    // Below the finder's message, down to the page's end.
    lChannelSource->setGeometry(7, 604, 179, 50);
    Set(0, ChannelSource::Unknown);

    ConnectGuarded(dialogs, seChannel, &QSpinBox::valueChanged, this, [this](int userChannel) {
        if (link && userChannel - 1 != link->Channel())
            Use(userChannel);
    });
}

void TSynthChannel::Restore(IniFile& ini_, SynthLink& link_) {
    ini = &ini_;
    link = &link_;
    int userChannel = ini->ReadInteger(kSection, kChannelKey, 1);
    ChannelSource restored =
        ChannelSourceNamed(ini->ReadString(kSection, kSourceKey, QString()).toStdString());
    if (userChannel < 1 || userChannel > kMidiChannels) {
        userChannel = 1;
        restored = ChannelSource::Unknown;
    }
    if (const std::optional<SysexForm> form =
            SysexFormNamed(ini->ReadString(kSection, kSysexKey, QString()).toStdString()))
        link->SetForm(*form, true);
    link->OnFormLearned([this](SysexForm form) {
        ini->WriteString(kSection, kSysexKey, QString::fromStdString(SysexFormName(form)));
    });
    Set(userChannel - 1, restored);
}

void TSynthChannel::Seen(int channel) {
    if (channel == link->Channel() && source == ChannelSource::Seen)
        return;
    Set(channel, ChannelSource::Seen);
    ini->WriteInteger(kSection, kChannelKey, channel + 1);
    ini->WriteString(kSection, kSourceKey,
                     QString::fromStdString(ChannelSourceName(ChannelSource::Seen)));
}

void TSynthChannel::Use(int userChannel) {
    // A backup or write in progress (or about to begin) speaks to the synthesizer on the
    // old channel: its answers would now be taken for another one's.
    link->Cancel();
    Set(userChannel - 1, ChannelSource::Chosen);
    ini->WriteInteger(kSection, kChannelKey, userChannel);
    ini->WriteString(kSection, kSourceKey,
                     QString::fromStdString(ChannelSourceName(ChannelSource::Chosen)));
    link->RequestPatch();
}

void TSynthChannel::KeepForm(SysexForm form) {
    link->SetForm(form, true);
    ini->WriteString(kSection, kSysexKey, QString::fromStdString(SysexFormName(form)));
}

void TSynthChannel::Set(int channel, ChannelSource source_) {
    source = source_;
    if (link)
        link->SetChannel(channel);
    {
        const QSignalBlocker quiet(seChannel);
        seChannel->setValue(channel + 1);
    }
    const QString text = QStringLiteral("MIDI channel %1: %2")
                             .arg(channel + 1)
                             .arg(QString::fromStdString(DescribeChannelSource(source)));
    lChannelSource->setText(text);
    lChannelSource->setAccessibleDescription(text);
}
