/*
 * Paints the controller's lit LEDs, knob pointers and buttons with QPainter, using the ring
 * radius, LED count and LED angles of panel_geometry.h. PaintLedRing and PaintKnobPointer place
 * their marks with the same angle rule, so a pointer at LED n points at ring LED n.
 */
#include "widgets/panel_paint.h"

#include "widgets/panel_geometry.h"

#include <QColor>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <cmath>
#include <numbers>

namespace {

const QColor kLedOff{72, 24, 22};
const QColor kLedOn{255, 64, 40};

// Degrees clockwise from the top become a unit vector with y pointing down: 0 gives (0, -1),
// straight up, and 90 gives (1, 0).
QPointF Towards(double degrees) {
    const double angle = degrees * std::numbers::pi / 180.0;
    return {std::sin(angle), -std::cos(angle)};
}

} // namespace

void PaintLedRing(QPainter& p, QPointF centre, uint16_t lit, bool paintDark) {
    p.setPen(Qt::NoPen);
    for (int i = 0; i < kRingLeds; ++i) {
        // For example, LED 0 is at -135 degrees (lower left) and LED 6 at 0 (the top).
        const QPointF at = centre + Towards(RingLedDegrees(i, kRingLeds)) * kRingRadius;
        if (lit & (1u << i)) {
            // A lit LED first gets a translucent glow of radius 5.5; its solid dot is drawn over
            // it below.
            QRadialGradient glow(at, 5.5);
            glow.setColorAt(0, QColor(255, 90, 60, 150));
            glow.setColorAt(1, QColor(255, 40, 20, 0));
            p.setBrush(glow);
            p.drawEllipse(at, 5.5, 5.5);
            p.setBrush(kLedOn);
        } else if (paintDark) {
            p.setBrush(kLedOff);
        } else {
            // The unlit LED is left as the picture underneath shows it.
            continue;
        }
        p.drawEllipse(at, 2.2, 2.2);
    }
}

void PaintKnobPointer(QPainter& p, QPointF centre, int led) {
    const double capRadius = kKnobRadius * 0.76;
    const QPointF dir = Towards(RingLedDegrees(led, kRingLeds));
    p.setPen(QPen(QColor(225, 226, 228), 2.2, Qt::SolidLine, Qt::RoundCap));
    // The cap radius is 17 × 0.76 = 12.92, so the line runs from 4.52 to 15.5 out from the centre.
    p.drawLine(centre + dir * (capRadius * 0.35), centre + dir * (kKnobRadius - 1.5));
}

void PaintButton(QPainter& p, QPointF centre, bool lit, double width, double height) {
    const QRectF key(centre.x() - width / 2, centre.y() - height / 2, width, height);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(16, 16, 18));
    // The dark recess, 2.5 larger on each side, is drawn first so the key sits inside it.
    p.drawRoundedRect(key.adjusted(-2.5, -2.5, 2.5, 2.5), 6, 6);

    QLinearGradient body(key.topLeft(), key.bottomLeft());
    if (lit) {
        body.setColorAt(0, QColor(255, 110, 90));
        body.setColorAt(0.5, QColor(230, 40, 30));
        body.setColorAt(1, QColor(150, 20, 16));
    } else {
        body.setColorAt(0, QColor(112, 112, 116));
        body.setColorAt(0.5, QColor(82, 82, 86));
        body.setColorAt(1, QColor(56, 56, 60));
    }
    p.setPen(QPen(lit ? QColor(110, 16, 12) : QColor(34, 34, 36), 1));
    p.setBrush(body);
    p.drawRoundedRect(key, 4, 4);

    p.setPen(QPen(lit ? QColor(255, 170, 150, 160) : QColor(150, 150, 155, 110), 1));
    p.drawLine(key.topLeft() + QPointF(4, 1.5), key.topRight() + QPointF(-4, 1.5));
}
