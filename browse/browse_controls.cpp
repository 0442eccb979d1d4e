#include "browse/browse_controls.h"

#include "library/patch_library.h"
#include "platform/shell/dialogs.h"

#include <QFont>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QPalette>
#include <QRect>
#include <QVBoxLayout>

namespace {

// The band between the lower button row's captions and the first row of encoders, as wide
// as the eight columns: in design units, scaled with the window as the panel is.
constexpr QRect kBand(14, 264, 700, 76);
constexpr int kNamePoints = 28;
constexpr int kBankPoints = 14;

QLabel* NewLabel(QFrame& band, const char* name, const QString& accessible, int points) {
    auto* label = new QLabel(&band);
    label->setObjectName(QString::fromLatin1(name));
    label->setAccessibleName(accessible);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    QFont font = label->font();
    font.setPointSize(points);
    font.setBold(true);
    label->setFont(font);
    band.layout()->addWidget(label);
    return label;
}

// The text cut to the band's width with "…" where it is too long; the whole text is its
// tooltip.
void SetFitted(QLabel& label, const QString& text, int width) {
    label.setText(QFontMetrics(label.font()).elidedText(text, Qt::ElideMiddle, width));
    label.setToolTip(text);
}

} // namespace

TBrowseControls::TBrowseControls(const Parts& parts, Dialogs& dialogs)
    : QObject(&parts.face), session(parts.session), library(parts.library),
      browse(parts.session, parts.link, SteadyNowUs, [this](int64_t delayUs) {
          stepTimer.start(static_cast<int>((delayUs + 999) / 1000));
      }) {
    // One frame over the panel: the panel's own labels each fit their text, these fit it.
    pnBrowse = new QFrame(&parts.face);
    pnBrowse->setObjectName(QStringLiteral("pnBrowse"));
    pnBrowse->setAccessibleName(QStringLiteral("Browsing the library"));
    pnBrowse->setGeometry(kBand);
    // The value labels' colours: yellow on navy.
    QPalette palette = pnBrowse->palette();
    palette.setColor(QPalette::Window, QColor(0, 0, 128));
    palette.setColor(QPalette::WindowText, QColor(255, 255, 0));
    pnBrowse->setPalette(palette);
    pnBrowse->setAutoFillBackground(true);
    auto* lines = new QVBoxLayout(pnBrowse);
    lines->setContentsMargins(4, 0, 4, 2);
    lines->setSpacing(0);
    lBrowseName = NewLabel(*pnBrowse, "lBrowseName", QStringLiteral("Browsed patch"), kNamePoints);
    lBrowseBank =
        NewLabel(*pnBrowse, "lBrowseBank", QStringLiteral("Browsed patch's bank"), kBankPoints);
    pnBrowse->hide();
    stepTimer.setSingleShot(true);
    stepTimer.setTimerType(Qt::PreciseTimer);
    ConnectGuarded(dialogs, &stepTimer, &QTimer::timeout, this, [this] { browse.StepDue(); });
}

void TBrowseControls::Step(int direction) {
    const std::optional<TPatchLibrary::Stepped> stepped = library.StepChosen(direction);
    if (!stepped)
        return;
    // A bank's program is named by its number alone; its bank says where it lies.
    const int width = pnBrowse->contentsRect().width() - 8;
    SetFitted(*lBrowseName,
              stepped->bank.isEmpty() ? stepped->name : QStringLiteral("Program ") + stepped->name,
              width);
    SetFitted(*lBrowseBank,
              (stepped->bank.isEmpty() ? QStringLiteral("Patch")
                                       : QStringLiteral("Bank ") + stepped->bank) +
                  QStringLiteral("  ·  %1 of %2").arg(stepped->place).arg(stepped->count),
              width);
    browse.Step(stepped->patch);
    Show(true);
}

void TBrowseControls::Keep() {
    stepTimer.stop();
    browse.Keep();
    Show(false);
}

void TBrowseControls::Leave() {
    stepTimer.stop();
    browse.Leave();
    Show(false);
}

void TBrowseControls::HistoryChanged() {
    if (!session.Browsing() && !stepTimer.isActive())
        Show(false);
}

void TBrowseControls::Show(bool shown) {
    pnBrowse->setVisible(shown);
    if (shown)
        pnBrowse->raise();
}
