/*
 * Shows the panel picture scaled to fit the widget, and paints lit LED rings and keys over it from
 * a table of per-control states. ShowRing and ShowButton go through Show, which stores the state
 * and, only if it changed, repaints just that control's rectangle. paintEvent draws the fitted
 * picture, which is rebuilt only when the size, the device pixel ratio or the wallpaper changes.
 * It then paints each control whose state is non-zero and whose rectangle meets the repaint area.
 * FitDesign maps design units to pixels the same way for each of these steps.
 */
#include "widgets/controller_face.h"

#include "widgets/panel_geometry.h"
#include "widgets/design_scale.h"
#include "widgets/panel_paint.h"

#include <QPaintEvent>
#include <QPainter>

#include <bit>

static_assert(kPanelRows.size() == 6 && kPanelColumns == 8);

namespace {

constexpr QSize kDesign(kPanelDesignWidth, kPanelDesignHeight);

QPointF Centre(int row, int column) {
    return {PanelColumnCentre(column), kPanelRows[static_cast<std::size_t>(row)].centreY};
}

// The control with its glow, in design units.
QRectF DesignControlRect(int row, int column) {
    const QPointF centre = Centre(row, column);
    // For encoders the rectangle reaches 6 units beyond the ring radius to take in the glow; for
    // keys it adds 3 units on each side.
    const double reach = kRingRadius + 6;
    return kPanelRows[static_cast<std::size_t>(row)].kind == PanelControl::Encoder
               ? QRectF(centre.x() - reach, centre.y() - reach, 2 * reach, 2 * reach)
               : QRectF(centre.x() - kButtonWidth / 2 - 3, centre.y() - kButtonHeight / 2 - 3,
                        kButtonWidth + 6, kButtonHeight + 6);
}

} // namespace

TControllerFace::TControllerFace(QWidget* parent) : TWallpaper(parent) {}

void TControllerFace::ShowRing(int row, int column, uint16_t ring) {
    Show(row, column, ring);
}

// A lit key is stored as 1 and an unlit one as 0, which is why ButtonShown only tests for
// non-zero.
void TControllerFace::ShowButton(int row, int column, bool lit) {
    Show(row, column, lit ? 1 : 0);
}

uint16_t TControllerFace::Ring(int row, int column) const {
    return shown.at(static_cast<std::size_t>(row)).at(static_cast<std::size_t>(column));
}

bool TControllerFace::ButtonShown(int row, int column) const {
    return Ring(row, column) != 0;
}

void TControllerFace::Show(int row, int column, uint16_t state) {
    uint16_t& held = shown.at(static_cast<std::size_t>(row)).at(static_cast<std::size_t>(column));
    // An unchanged state causes no repaint.
    if (held == state)
        return;
    held = state;
    update(ControlRect(row, column));
}

// On whole pixels, reaching every pixel the scaled strokes touch.
QRect TControllerFace::ControlRect(int row, int column) const {
    const DesignFit fit = FitDesign(kDesign, size());
    const QRectF area = DesignControlRect(row, column);
    // toAlignedRect rounds outward, so partly covered pixels are repainted too.
    return QRectF(QPointF(fit.origin) + area.topLeft() * fit.factor, area.size() * fit.factor)
        .toAlignedRect();
}

const QImage& TControllerFace::FittedPicture() {
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    // A new wallpaper has a different cache key, which forces a rebuild even when the size is the
    // same.
    if (fitted.size() == pixels && fitted.devicePixelRatio() == ratio &&
        fittedPicture == Wallpaper().cacheKey())
        return fitted;
    fitted = QImage(pixels, QImage::Format_RGB32);
    fitted.fill(Qt::black);
    const QImage& picture = Wallpaper();
    if (!picture.isNull()) {
        // The picture spans the design's width; what it has below the design's height
        // stays off the black.
        const DesignFit fit = FitDesign(kDesign, size());
        // factor maps design units to logical pixels, ratio maps those to device pixels, and the
        // width ratio maps the picture to the design. For example, a picture twice the design
        // width at factor 1 and ratio 2 gives a scale of 1.
        const double scale = fit.factor * ratio * kDesign.width() / picture.width();
        const QImage scaled = picture.scaled((QSizeF(picture.size()) * scale).toSize(),
                                             Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QPainter painter(&fitted);
        const QRectF area(QPointF(fit.origin) * ratio, QSizeF(kDesign) * fit.factor * ratio);
        painter.setClipRect(area);
        painter.drawImage(area.topLeft(), scaled);
    }
    // With the ratio set, drawing the image at (0, 0) covers exactly the widget's logical size.
    fitted.setDevicePixelRatio(ratio);
    fittedPicture = picture.cacheKey();
    return fitted;
}

void TControllerFace::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), FittedPicture());
    painter.setRenderHint(QPainter::Antialiasing);
    const DesignFit fit = FitDesign(kDesign, size());
    painter.translate(fit.origin);
    painter.scale(fit.factor, fit.factor);
    for (int row = 0; row < static_cast<int>(kPanelRows.size()); ++row) {
        for (int column = 0; column < kPanelColumns; ++column) {
            const uint16_t state = Ring(row, column);
            // State 0 paints nothing, so the picture underneath shows through.
            if (state == 0 || !event->rect().intersects(ControlRect(row, column)))
                continue;
            const QPointF centre = Centre(row, column);
            if (kPanelRows[static_cast<std::size_t>(row)].kind == PanelControl::Encoder) {
                // countr_zero gives the index of the lowest lit LED; 0b0100 gives 2.
                PaintLedRing(painter, centre, state, false);
                // One dot: the pointer at the lit LED.
                PaintKnobPointer(painter, centre, std::countr_zero(state));
            } else {
                PaintButton(painter, centre, true, kButtonWidth, kButtonHeight);
            }
        }
    }
}
