#include "browse/browse_controls.h"

#include "library/patch_library.h"
#include "platform/shell/dialogs.h"

#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QPalette>

#include <chrono>

namespace {

int64_t SteadyNowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The band between the lower button row's captions and the first row of encoders, as wide
// as the eight columns: in design units, scaled with the window as the panel is.
constexpr int kLeft = 14;
constexpr int kWidth = 700;
constexpr int kNameTop = 264;
constexpr int kNameHeight = 50;
constexpr int kBankHeight = 26;
constexpr int kNamePoints = 28;
constexpr int kBankPoints = 14;

QLabel* NewLabel(QWidget& face, const char* name, const QString& accessible, int top,
                 int height, int points) {
    auto* label = new QLabel(&face);
    label->setObjectName(QString::fromLatin1(name));
    label->setAccessibleName(accessible);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setGeometry(kLeft, top, kWidth, height);
    QFont font = label->font();
    font.setPointSize(points);
    font.setBold(true);
    label->setFont(font);
    // The value labels' colours: yellow on navy.
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, QColor(0, 0, 128));
    palette.setColor(QPalette::WindowText, QColor(255, 255, 0));
    label->setPalette(palette);
    label->setAutoFillBackground(true);
    label->hide();
    return label;
}

// The text cut to the label's width with "…" where it is too long; the whole text is its
// tooltip.
void SetFitted(QLabel& label, const QString& text) {
    label.setText(QFontMetrics(label.font()).elidedText(text, Qt::ElideMiddle, label.width() - 8));
    label.setToolTip(text);
}

} // namespace

TBrowseControls::TBrowseControls(const Parts& parts, Dialogs& dialogs)
    : QObject(&parts.face), session(parts.session), library(parts.library),
      browse(parts.session, parts.link, SteadyNowUs, [this](int64_t delayUs) {
          stepTimer.start(static_cast<int>((delayUs + 999) / 1000));
      }) {
    lBrowseName = NewLabel(parts.face, "lBrowseName", QStringLiteral("Browsed patch"), kNameTop,
                           kNameHeight, kNamePoints);
    lBrowseBank = NewLabel(parts.face, "lBrowseBank", QStringLiteral("Browsed patch's bank"),
                           kNameTop + kNameHeight, kBankHeight, kBankPoints);
    stepTimer.setSingleShot(true);
    stepTimer.setTimerType(Qt::PreciseTimer);
    ConnectGuarded(dialogs, &stepTimer, &QTimer::timeout, this, [this] { browse.StepDue(); });
}

void TBrowseControls::Step(int direction) {
    const std::optional<TPatchLibrary::Stepped> stepped = library.StepChosen(direction);
    if (!stepped)
        return;
    // A bank's program is named by its number alone; its bank says where it lies.
    SetFitted(*lBrowseName, stepped->bank.isEmpty()
                                ? stepped->name
                                : QStringLiteral("Program ") + stepped->name);
    SetFitted(*lBrowseBank,
              (stepped->bank.isEmpty() ? QStringLiteral("Patch")
                                       : QStringLiteral("Bank ") + stepped->bank) +
                  QStringLiteral("  ·  %1 of %2").arg(stepped->place).arg(stepped->count));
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
    lBrowseName->setVisible(shown);
    lBrowseBank->setVisible(shown);
    if (shown) {
        lBrowseName->raise();
        lBrowseBank->raise();
    }
}
