// Draws the program's icon for the desktop's hicolor theme: one of the controller's
// encoders with its LED ring lit part-way, on the controller's dark body. Run it by hand
// after changing the drawing and commit what it writes; the package installs the files
// from assets/icon/. From the repository root, after building:
//
//   QT_QPA_PLATFORM=offscreen <build>/tools/quorvin-make-icon assets/icon
//
// It writes <size>.png for each size a desktop looks for.

#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QString>
#include <QTextStream>

#include <array>
#include <cmath>
#include <numbers>

namespace {

constexpr std::array<int, 7> kSizes = {16, 24, 32, 48, 64, 128, 256};

// The drawing is made on a 256-unit square and scaled to each size.
constexpr double kUnits = 256.0;
constexpr double kMargin = 8.0;
constexpr double kCorner = 44.0;
constexpr QPointF kCentre{128.0, 128.0};
constexpr double kKnobRadius = 58.0;
constexpr double kRingRadius = 88.0;
// The ring's LEDs sweep 270 degrees, the gap at the bottom, as on the controller.
constexpr int kRingLeds = 13;
constexpr int kLitLeds = 9;
constexpr double kSweepDegrees = 270.0;

const QColor kBodyTop{66, 68, 74};
const QColor kBodyBottom{30, 31, 35};
const QColor kLedOff{90, 30, 26};
const QColor kLedOn{255, 72, 44};

// Angle of LED k, clockwise from the lower left, in radians from the positive x axis.
double LedAngle(int k) {
    const double startDegrees = 90.0 + (360.0 - kSweepDegrees) / 2.0;
    const double degrees = startDegrees + kSweepDegrees * k / (kRingLeds - 1);
    return degrees * std::numbers::pi / 180.0;
}

QImage MakeIcon(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / kUnits, size / kUnits);

    const QRectF body(kMargin, kMargin, kUnits - 2 * kMargin, kUnits - 2 * kMargin);
    QLinearGradient bodyShade(body.topLeft(), body.bottomLeft());
    bodyShade.setColorAt(0, kBodyTop);
    bodyShade.setColorAt(1, kBodyBottom);
    p.setPen(Qt::NoPen);
    p.setBrush(bodyShade);
    p.drawRoundedRect(body, kCorner, kCorner);

    // Small sizes get fewer, larger LEDs so each still shows.
    const bool small = size <= 24;
    const double ledRadius = small ? 16.0 : 10.0;
    for (int k = 0; k < kRingLeds; ++k) {
        if (small && k % 2 != 0)
            continue;
        const double angle = LedAngle(k);
        const QPointF at = kCentre + QPointF(std::cos(angle), std::sin(angle)) * kRingRadius;
        p.setBrush(k < kLitLeds ? kLedOn : kLedOff);
        p.drawEllipse(at, ledRadius, ledRadius);
    }

    QRadialGradient knobShade(kCentre - QPointF(18, 22), kKnobRadius * 1.6);
    knobShade.setColorAt(0, QColor(120, 122, 128));
    knobShade.setColorAt(1, QColor(22, 23, 26));
    p.setBrush(knobShade);
    p.drawEllipse(kCentre, kKnobRadius, kKnobRadius);

    // The knob's pointer, at the last lit LED.
    const double angle = LedAngle(kLitLeds - 1);
    const QPointF direction(std::cos(angle), std::sin(angle));
    p.setPen(QPen(QColor(235, 235, 238), small ? 16.0 : 10.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(kCentre + direction * 14.0, kCentre + direction * (kKnobRadius - 12.0));
    return image;
}

} // namespace

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        QTextStream(stderr) << "usage: quorvin-make-icon <output folder>\n";
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.mkpath(QStringLiteral(".")))
        return 1;
    for (const int size : kSizes) {
        const QString path = out.filePath(QStringLiteral("%1.png").arg(size));
        if (!MakeIcon(size).save(path, "PNG")) {
            QTextStream(stderr) << "cannot write " << path << "\n";
            return 1;
        }
    }
    return 0;
}
