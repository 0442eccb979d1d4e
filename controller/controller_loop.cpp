/*
 * Puts the echo watch on the window. Each short message the controller's output sends is noted
 * with the steady clock, and each message from the controller is checked against those. A label on
 * the Midi panel is shown or hidden as the watch's loop verdict changes. A single-shot timer
 * expires the waiting messages one return window after the last send, so the label can go once
 * nothing more comes back.
 */
#include "controller/controller_loop.h"

#include "controller/feedback_crossings.h"
#include "platform/shell/dialogs.h"

#include <QLabel>
#include <QWidget>

namespace {

// Where the instrument finder's message is: the note covers it while the loop lasts.
const QRect kNotePlace(7, 518, 179, 82);

} // namespace

TControllerLoop::TControllerLoop(QWidget& midiPanel, Dialogs& dialogs, QObject* parent)
    : QObject(parent) {
    lLoop = new QLabel(&midiPanel);
    lLoop->setObjectName(QStringLiteral("lControllerLoop"));
    lLoop->setAccessibleName(QStringLiteral("Feedback loop on the BCR2000's port"));
    lLoop->setText(QStringLiteral(
        "The BCR2000's port returns what the editor sends it (a feedback loop); nothing "
        "coming back is answered. Check the BCR2000's mode (not S-3, which passes MIDI IN "
        "to OUT A) and any thru leading \"To -> BCR\" back to \"From <- BCR\"."));
    lLoop->setAccessibleDescription(lLoop->text());
    lLoop->setWordWrap(true);
    lLoop->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The page's own background, so that the finder's message does not show through;
    // a font and colours of its own rather than a style sheet, whose font would not
    // follow the window's scale.
    lLoop->setAutoFillBackground(true);
    QPalette palette = midiPanel.palette();
    palette.setColor(QPalette::WindowText, QColor(0xFF, 0x80, 0x40));
    lLoop->setPalette(palette);
    QFont small = lLoop->font();
    small.setPointSize(7);
    lLoop->setFont(small);
    lLoop->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lLoop->setGeometry(kNotePlace);
    lLoop->hide();
    expiry.setSingleShot(true);
    // Expire otherwise runs only on a send or a return, so without this timer a loop that stops
    // would stay shown until the next message.
    ConnectGuarded(dialogs, &expiry, &QTimer::timeout, this, [this] {
        echoes.Expire(SteadyNowMs());
        Show();
    });
}

void TControllerLoop::Sent(uint8_t status, uint8_t data1, uint8_t data2) {
    echoes.Sent({status, data1, data2}, SteadyNowMs());
    // One past the return window, because Expire drops only messages older than kReturnMs: a
    // message sent at 0 is still waiting at 300 and is dropped at 301.
    expiry.start(static_cast<int>(ControllerEchoes::kReturnMs) + 1);
    Show();
}

bool TControllerLoop::Returned(uint8_t status, uint8_t data1, uint8_t data2,
                               std::optional<bool> holds) {
    const bool returned = echoes.Returned({status, data1, data2}, SteadyNowMs(), holds);
    Show();
    return returned;
}

void TControllerLoop::Show() {
    // Acts only when the verdict changes; a hidden label with no loop, or a shown one with a loop,
    // is left alone, so raise runs once each time the note appears.
    if (lLoop->isHidden() != echoes.Looped())
        return;
    lLoop->setVisible(echoes.Looped());
    if (echoes.Looped())
        lLoop->raise();
}

TControllerOutput::TControllerOutput(MidiServices& services, TControllerLoop& loop_, QObject* owner)
    : TMidiOutput(services, owner), loop(loop_) {}

void TControllerOutput::PutShort(uint8_t status, uint8_t data1, uint8_t data2) {
    TMidiOutput::PutShort(status, data1, data2);
    loop.Sent(status, data1, data2);
}
