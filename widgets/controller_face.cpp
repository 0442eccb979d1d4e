#include "widgets/controller_face.h"

#include "widgets/panel_geometry.h"
#include "controller/led_ring.h"
#include "widgets/panel_paint.h"

#include <QPaintEvent>
#include <QPainter>

#include <bit>

static_assert(kPanelRows.size() == 6 && kPanelColumns == 8);

namespace {

QPointF Centre(int row, int column) {
    return {PanelColumnCentre(column), kPanelRows[static_cast<std::size_t>(row)].centreY};
}

} // namespace

TControllerFace::TControllerFace(QWidget* parent) : TWallpaper(parent) {}

void TControllerFace::ShowRing(int row, int column, uint16_t ring) {
    Show(row, column, ring);
}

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
    if (held == state)
        return;
    held = state;
    update(ControlRect(row, column));
}

// The control with its glow, on whole pixels.
QRect TControllerFace::ControlRect(int row, int column) const {
    const QPointF centre = Centre(row, column);
    const double reach = kRingRadius + 6;
    const QRectF area =
        kPanelRows[static_cast<std::size_t>(row)].kind == PanelControl::Encoder
            ? QRectF(centre.x() - reach, centre.y() - reach, 2 * reach, 2 * reach)
            : QRectF(centre.x() - kButtonWidth / 2 - 3, centre.y() - kButtonHeight / 2 - 3,
                     kButtonWidth + 6, kButtonHeight + 6);
    return area.toAlignedRect();
}

void TControllerFace::paintEvent(QPaintEvent* event) {
    TWallpaper::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int row = 0; row < static_cast<int>(kPanelRows.size()); ++row) {
        for (int column = 0; column < kPanelColumns; ++column) {
            const uint16_t state = Ring(row, column);
            if (state == 0 || !event->rect().intersects(ControlRect(row, column)))
                continue;
            const QPointF centre = Centre(row, column);
            if (kPanelRows[static_cast<std::size_t>(row)].kind == PanelControl::Encoder) {
                PaintLedRing(painter, centre, state, false);
                // One dot: the pointer at the lit LED.
                PaintKnobPointer(painter, centre, std::countr_zero(state));
            } else {
                PaintButton(painter, centre, true, kButtonWidth, kButtonHeight);
            }
        }
    }
}
