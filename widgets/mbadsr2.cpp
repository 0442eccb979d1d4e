/*
 * Draws the eight values as an envelope into an off-screen image in device pixels, and lets the
 * left button drag its six corner markers. Each paint rebuilds the image in Affiche: a flat or
 * gradient background, the line or filled polygon, optional dotted guides, then the markers. The
 * gradient stays cached in gradientPicture until its colours, type, count or the size change. A
 * press picks a marker, and moves and the release apply ApplyEditStep to envValues and raise
 * OnChange.
 */
#include "widgets/mbadsr2.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

#include <algorithm>

namespace {

Rgb ToRgb(const QColor& c) {
    const QColor rgb = c.toRgb();
    return {static_cast<uint8_t>(rgb.red()), static_cast<uint8_t>(rgb.green()),
            static_cast<uint8_t>(rgb.blue())};
}

// Dotted line `unit` pixels thick from `from` towards `to`, the end point left out: dots
// and gaps of `unit` pixels each, gaps in `gap` when it is valid and untouched otherwise.
// The line runs along the left or top edge of its thickness.
void DottedLine(QImage& image, QPoint from, QPoint to, QRgb dot, const QColor& gap, int unit) {
    // Each axis steps by -1, 0 or 1, so the loop ends only when `to` shares a row, column or
    // diagonal with `from`. A horizontal line thickens downwards and any other line thickens to
    // the right.
    const int dx = (to.x() > from.x()) - (to.x() < from.x());
    const int dy = (to.y() > from.y()) - (to.y() < from.y());
    const QPoint across = dx != 0 ? QPoint(0, 1) : QPoint(1, 0);
    const QRect bounds = image.rect();
    int step = 0;
    for (QPoint p = from; p != to; p += QPoint(dx, dy), ++step) {
        // Example with unit 2: steps 0 and 1 are dots, 2 and 3 are gaps, and 4 and 5 are dots
        // again.
        const bool isDot = (step / unit) % 2 == 0;
        if (!isDot && !gap.isValid()) {
            continue;
        }
        for (int k = 0; k < unit; ++k) {
            const QPoint at = p + across * k;
            if (bounds.contains(at)) {
                image.setPixel(at, isDot ? dot : gap.rgb());
            }
        }
    }
}

} // namespace

// OnChange starts as an empty static handler, so RaiseChange has a target until it is replaced.
Tmbadsr2::Tmbadsr2(QWidget* parent) : QWidget(parent), OnChange(&Tmbadsr2::xOnChange) {
    // paintEvent covers every pixel with drawBuffer, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    resize(100, 80);
}

void Tmbadsr2::xOnChange(QObject*) {}

void Tmbadsr2::SetMax(int value) {
    // Max is a divisor of every coordinate; a full scale below 1 cannot be drawn.
    if (value != max && value >= 1) {
        max = value;
        repaint();
    }
}

void Tmbadsr2::SetLineColor(const QColor& value) {
    if (value != lineColor) {
        lineColor = value;
        repaint();
    }
}

void Tmbadsr2::SetAlwayDetect(bool value) {
    alwayDetect = value;
}

void Tmbadsr2::SetShowHint(bool value) {
    showHint = value;
}

void Tmbadsr2::SetFillEnabled(bool value) {
    if (value != fillEnabled) {
        fillEnabled = value;
        repaint();
    }
}

void Tmbadsr2::SetColor(const QColor& value) {
    if (value != color) {
        color = value;
        // The control's colour is one end of the gradient.
        gradientReady = false;
        repaint();
    }
}

void Tmbadsr2::SetGradientColor(const QColor& value) {
    if (value != gradientColor) {
        gradientColor = value;
        gradientReady = false;
        repaint();
    }
}

void Tmbadsr2::SetGradientEnabled(bool value) {
    if (value != gradientEnabled) {
        gradientEnabled = value;
        gradientReady = false;
        repaint();
    }
}

void Tmbadsr2::SetGradientNbOfColors(int value) {
    // 0 asks for one band per pixel. Other counts must lie in 2..256, and anything else is
    // ignored.
    if (value != gradientNbOfColors && (value == 0 || (value >= 2 && value <= 256))) {
        gradientNbOfColors = value;
        gradientReady = false;
        repaint();
    }
}

void Tmbadsr2::SetGradientType(tGradientType2 value) {
    if (value != gradientType) {
        gradientType = value;
        gradientReady = false;
        repaint();
    }
}

void Tmbadsr2::SetMarkerSize(int value) {
    if (value != markerSize) {
        markerSize = value;
        repaint();
    }
}

void Tmbadsr2::SetMarkerColor(const QColor& value) {
    if (value != markerColor) {
        markerColor = value;
        repaint();
    }
}

void Tmbadsr2::SetShowVLines(bool value) {
    if (value != showVLines) {
        showVLines = value;
        repaint();
    }
}

void Tmbadsr2::SetZoom(double value) {
    // Only positive zooms are taken. update waits for the next paint pass, where the other setters
    // repaint at once.
    if (value != zoom && value > 0) {
        zoom = value;
        update();
    }
}

// An index outside 0..7 is ignored, and the value is stored as given.
void Tmbadsr2::SetValue(int value, int index) {
    if (index < 0 || index >= static_cast<int>(envValues.size())) {
        return;
    }
    if (value != envValues[index]) {
        envValues[index] = value;
        repaint();
    }
}

// An index out of range reads as 0.
int Tmbadsr2::GetValue(int index) const {
    if (index < 0 || index >= static_cast<int>(envValues.size())) {
        return 0;
    }
    return envValues[index];
}

QSize Tmbadsr2::DeviceSize() const {
    // Example: 100x80 at ratio 1.5 is 150x120.
    return (QSizeF(size()) * devicePixelRatioF()).toSize();
}

EnvPoints Tmbadsr2::CurrentPoints() const {
    const QSize device = DeviceSize();
    return EnvelopePoints(device.width(), device.height(), max, envValues);
}

QPoint Tmbadsr2::DevicePoint(const QMouseEvent& event) const {
    return (event.position() * devicePixelRatioF()).toPoint();
}

// Rounded half up: one design pixel at zoom 1 and ratio 1.5 becomes 2 device pixels.
int Tmbadsr2::DeviceUnits(double designPixels) const {
    return static_cast<int>(designPixels * zoom * devicePixelRatioF() + 0.5);
}

void Tmbadsr2::paintEvent(QPaintEvent*) {
    Affiche();
    QPainter painter(this);
    painter.drawImage(0, 0, drawBuffer);
}

void Tmbadsr2::Affiche() {
    const int w = DeviceSize().width();
    const int h = DeviceSize().height();
    // A zero-sized widget leaves drawBuffer null, so nothing is painted.
    if (w <= 0 || h <= 0) {
        drawBuffer = QImage();
        return;
    }
    if (drawBuffer.size() != QSize(w, h)) {
        drawBuffer = QImage(w, h, QImage::Format_RGB32);
    }
    // The buffer is drawn at ratio 1 so the points land on device pixels. Its ratio is restored at
    // the end, so drawImage at 0,0 maps it to the widget's logical size.
    drawBuffer.setDevicePixelRatio(1);
    const EnvPoints points = CurrentPoints();

    if (gradientEnabled) {
        // A picture built for another size would leave part of the control unpainted.
        if (!gradientReady || gradientPicture.size() != drawBuffer.size()) {
            GradientFill(QRect(0, 0, w, h));
        }
        // A copy of the cache, so drawing over it leaves gradientPicture intact for the next
        // paint.
        drawBuffer = gradientPicture.copy();
    } else {
        drawBuffer.fill(color);
    }

    {
        QPainter painter(&drawBuffer);
        painter.setPen(QPen(lineColor, std::max(1, DeviceUnits(1)), Qt::SolidLine));
        QPolygon polygon;
        for (const EnvPoint& p : points) {
            polygon << QPoint(p.x, p.y);
        }
        // Both ends lie on the baseline yb, so the closed polygon fills down to it.
        if (fillEnabled) {
            painter.setBrush(lineColor);
            painter.drawPolygon(polygon);
        } else {
            painter.drawPolyline(polygon);
        }
    }

    if (showVLines) {
        const QRgb dot = markerColor.rgb();
        // In filled mode the gaps take the line colour; unfilled, the background shows through
        // them.
        const QColor gap = fillEnabled ? lineColor : QColor();
        const int yb = points[0].y;
        const int unit = std::max(1, DeviceUnits(1));
        // The first guide runs from the sustain corner (p[3]) toward the baseline, end excluded.
        // The second runs along the baseline across the full width.
        DottedLine(drawBuffer, QPoint(points[3].x, points[3].y), QPoint(points[3].x, yb - 1), dot,
                   gap, unit);
        DottedLine(drawBuffer, QPoint(0, yb), QPoint(w - 1, yb), dot, gap, unit);
    }

    DrawPolyMarkers(points);
    drawBuffer.setDevicePixelRatio(devicePixelRatioF());
}

void Tmbadsr2::GradientFill(const QRect& rect) {
    const GradientPlan plan = GradientBands(gradientType, rect.width(), rect.height(),
                                            gradientNbOfColors, ToRgb(color), ToRgb(gradientColor));
    gradientPicture = QImage(rect.size(), QImage::Format_RGB32);
    // The base fill shows wherever no band lands, for example when the length is 0.
    gradientPicture.fill(color);
    QPainter painter(&gradientPicture);
    for (const GradientBand& band : plan.bands) {
        const QColor c(band.colour.r, band.colour.g, band.colour.b);
        if (plan.alongX) {
            painter.fillRect(
                QRect(rect.left() + band.start, rect.top(), band.end - band.start, rect.height()),
                c);
        } else {
            painter.fillRect(
                QRect(rect.left(), rect.top() + band.start, rect.width(), band.end - band.start),
                c);
        }
    }
    gradientReady = true;
}

void Tmbadsr2::DrawPolyMarkers(const EnvPoints& points) {
    // A marker size that rounds to 0 or below draws no markers.
    const int s = DeviceUnits(markerSize);
    if (s <= 0) {
        return;
    }
    const int thickness = std::max(1, DeviceUnits(1));
    // Set pixel by pixel: the painter's outline of a rectangle cut by the edge loses a
    // corner, and markers at the start and end points are always cut.
    const QRgb colour = markerColor.rgb();
    const QRect bounds = drawBuffer.rect();
    const auto plot = [&](int x, int y) {
        if (bounds.contains(x, y)) {
            drawBuffer.setPixel(x, y, colour);
        }
    };
    for (const EnvPoint& p : points) {
        // Outline over x - s .. x + s - 1 and y - s .. y + s - 1, thickened inwards.
        for (int t = 0; t < thickness; ++t) {
            // Example s 3: k runs -3..2, six pixels per side, so the corner sits just right of and
            // below the square's centre.
            for (int k = -s; k <= s - 1; ++k) {
                plot(p.x + k, p.y - s + t);
                plot(p.x + k, p.y + s - 1 - t);
                plot(p.x - s + t, p.y + k);
                plot(p.x + s - 1 - t, p.y + k);
            }
        }
    }
}

void Tmbadsr2::RaiseChange() {
    // OnChange may be assigned an empty function, hence the check.
    if (OnChange) {
        OnChange(this);
    }
}

void Tmbadsr2::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    setFocus(Qt::MouseFocusReason);
    const QPoint pos = DevicePoint(*event);
    // Markers are found at the current size in device pixels, the units ApplyEditStep also uses.
    grabbedMarker = IsMouseOnMarker(CurrentPoints(), DeviceUnits(markerSize), pos.x(), pos.y());
    dragActive = grabbedMarker >= 0;
}

void Tmbadsr2::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) {
        return;
    }
    // Each move reapplies the offset from the marker's moved corner, so the values follow the
    // pointer step by step. OnChange fires per move only with alwayDetect. A repaint happens
    // whenever the left button is held, drag or not.
    if (dragActive && grabbedMarker >= 0) {
        const QPoint pos = DevicePoint(*event);
        const QSize device = DeviceSize();
        ApplyEditStep(envValues, grabbedMarker, CurrentPoints()[grabbedMarker], pos.x(), pos.y(),
                      device.width(), device.height(), max);
        if (alwayDetect) {
            RaiseChange();
        }
    }
    repaint();
}

void Tmbadsr2::mouseReleaseEvent(QMouseEvent* event) {
    // The release applies a last step and raises OnChange whatever alwayDetect is. Any button's
    // release then ends the drag.
    if (event->button() == Qt::LeftButton && dragActive && grabbedMarker >= 0) {
        const QPoint pos = DevicePoint(*event);
        const QSize device = DeviceSize();
        ApplyEditStep(envValues, grabbedMarker, CurrentPoints()[grabbedMarker], pos.x(), pos.y(),
                      device.width(), device.height(), max);
        repaint();
        RaiseChange();
    }
    dragActive = false;
}

bool Tmbadsr2::event(QEvent* event) {
    // Returning true with the event ignored keeps QWidget from showing a tooltip when hints are
    // off.
    if (event->type() == QEvent::ToolTip && !showHint) {
        event->ignore();
        return true;
    }
    return QWidget::event(event);
}
