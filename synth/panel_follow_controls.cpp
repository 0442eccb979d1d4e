#include "synth/panel_follow_controls.h"

#include "platform/shell/dialogs.h"
#include "platform/shell/ini_file.h"
#include "synth/synth_port.h"

#include <QCheckBox>

namespace {

const QString kSection = QStringLiteral("MidiDevices");
const QString kKey = QStringLiteral("FollowPanel");

} // namespace

TPanelFollow::TPanelFollow(QWidget& panel, TSynthPort& synth_, std::function<bool()> heard_,
                           Dialogs& dialogs, QObject* parent)
    : QObject(parent), synth(synth_), heard(std::move(heard_)) {
    // Beside the caption "From <- DW6000": it is about what comes from the synthesizer.
    cbFollowPanel = new QCheckBox(QStringLiteral("Follow panel"), &panel);
    cbFollowPanel->setObjectName(QStringLiteral("cbFollowPanel"));
    cbFollowPanel->setAccessibleName(QStringLiteral("Follow the DW-6000's panel"));
    cbFollowPanel->setToolTip(
        QStringLiteral("Ask the DW-6000 for its sound once a second while nothing is sent to "
                       "it, so that a value changed on its own panel shows here"));
    // A font and a colour of its own rather than a style sheet, whose font would not
    // follow the window's scale.
    QPalette yellow = cbFollowPanel->palette();
    yellow.setColor(QPalette::WindowText, QColor(0xFF, 0xFF, 0x00));
    cbFollowPanel->setPalette(yellow);
    QFont small = cbFollowPanel->font();
    small.setPointSize(7);
    cbFollowPanel->setFont(small);
    cbFollowPanel->setGeometry(98, 4, 84, 18);
    cbFollowPanel->setChecked(follow.On());

    timer.setInterval(PanelFollow::kTickMs);
    ConnectGuarded(dialogs, &timer, &QTimer::timeout, this, [this] { Tick(); });
    ConnectGuarded(dialogs, cbFollowPanel, &QCheckBox::toggled, this, [this](bool on) {
        Use(on);
        if (ini)
            ini->WriteBool(kSection, kKey, on);
    });
}

void TPanelFollow::Restore(IniFile& ini_) {
    ini = &ini_;
    const bool on = ini->ReadBool(kSection, kKey, true);
    const QSignalBlocker quiet(cbFollowPanel);
    cbFollowPanel->setChecked(on);
    Use(on);
}

void TPanelFollow::Use(bool on) {
    follow.SetOn(on);
    if (on)
        timer.start();
    else
        timer.stop();
}

bool TPanelFollow::AnswersPoll() {
    return follow.AnswersPoll(synth.Traffic());
}

void TPanelFollow::Tick() {
    SynthLink& link = synth.Link();
    // A conversation takes the answers, and a second request over a new connection is
    // still to come: either is asking already.
    const bool free = link.Open() && heard() && !link.Busy() && !synth.RefetchDue();
    if (!follow.PollDue(synth.Traffic(), free))
        return;
    link.RequestPatch();
    follow.Asked(synth.Traffic());
}
