/*
 * Fits a fixed design size into whatever size the host has, then reapplies the recorded
 * geometries, fonts and icon sizes at that factor. Record takes the layout at factor 1 and calls
 * Apply. The event filter installed on the host calls Apply again on every resize. Apply returns
 * early when the fit is unchanged, so the OnRescale callbacks run only on a real change. Widgets
 * are held through QPointer, so any deleted since recording are skipped.
 */
#include "widgets/design_scale.h"

#include <QAbstractButton>
#include <QEvent>
#include <QLabel>

#include <algorithm>
#include <cmath>

// An empty design or area gives the default fit, factor 1 at the origin. Otherwise the smaller
// axis ratio keeps the whole design visible, and the spare room is split evenly. Example: design
// 400x300 in 1000x600 gives ratios 2.5 and 2, so factor 2; the scaled design is 800x600 and the
// origin is (100, 0).
DesignFit FitDesign(QSize design, QSize area) {
    if (design.isEmpty() || area.isEmpty())
        return {};
    const double factor = std::min(static_cast<double>(area.width()) / design.width(),
                                   static_cast<double>(area.height()) / design.height());
    const auto spare = [factor](int room, int length) {
        return static_cast<int>(std::lround((room - length * factor) / 2));
    };
    return {factor,
            QPoint(spare(area.width(), design.width()), spare(area.height(), design.height()))};
}

// Both edges are scaled and the size is their difference. Example at factor 1.5: x 1 width 1
// becomes left 2 (lround of 1.5), right 3, width 1, and a neighbour starting at x 2 also starts at
// 3.
QRect ScaleRect(const QRect& design, double factor) {
    const auto at = [factor](int v) { return static_cast<int>(std::lround(v * factor)); };
    const int left = at(design.left());
    const int top = at(design.top());
    return {left, top, at(design.left() + design.width()) - left,
            at(design.top() + design.height()) - top};
}

TDesignScale::TDesignScale(QWidget& host_, QWidget& surface_, QSize design_)
    : QObject(&host_), host(host_), surface(surface_), design(design_) {
    host.installEventFilter(this);
}

// Clearing first makes a repeated Record replace the earlier snapshot rather than add to it.
void TDesignScale::Record(std::initializer_list<QWidget*> placedIn) {
    places.clear();
    fonts.clear();
    icons.clear();
    const auto place = [this](QWidget& parent, bool onSurface) {
        // Only direct children are placed, and child windows are skipped; deeper widgets move with
        // their parents.
        for (QWidget* child : parent.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (child->isWindow())
                continue;
            const auto* label = qobject_cast<QLabel*>(child);
            // A label counts as sized to its text only if it does not word-wrap and its size
            // equals its size hint right now.
            const bool fitsText =
                label != nullptr && !label->wordWrap() && label->size() == label->sizeHint();
            places.push_back({child, child->geometry(), onSurface, fitsText});
        }
    };
    place(surface, true);
    for (QWidget* parent : placedIn)
        place(*parent, false);
    const auto size = [this](QWidget& widget) {
        const QFont& font = widget.font();
        // A font set in pixels reports a point size of -1, so a non-positive point size selects
        // the pixel size instead.
        const bool pixels = font.pointSizeF() <= 0;
        fonts.push_back({&widget, pixels ? font.pixelSize() : font.pointSizeF(), pixels});
    };
    size(surface);
    // Widgets that inherit their font are not recorded; they follow the surface's scaled font.
    for (QWidget* widget : surface.findChildren<QWidget*>()) {
        if (widget->testAttribute(Qt::WA_SetFont) && !widget->isWindow())
            size(*widget);
    }
    for (QAbstractButton* button : surface.findChildren<QAbstractButton*>())
        icons.emplace_back(button, button->iconSize());
    // Resetting the fit makes Apply pass its unchanged-fit check, so everything just recorded is
    // written at once.
    fit = {};
    Apply();
}

void TDesignScale::OnRescale(std::function<void(const DesignFit&)> rescaled) {
    rescaledCalls.push_back(std::move(rescaled));
}

bool TDesignScale::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &host && event->type() == QEvent::Resize)
        Apply();
    return QObject::eventFilter(watched, event);
}

void TDesignScale::Apply() {
    // The surface is resized to cover the host on every call; the early return skips only the
    // rescale.
    surface.setGeometry(host.rect());
    const DesignFit now = FitDesign(design, host.size());
    if (now == fit)
        return;
    fit = now;
    for (const Sized& sized : fonts) {
        if (!sized.widget)
            continue;
        QFont font = sized.widget->font();
        if (sized.pixels)
            font.setPixelSize(std::max(1, static_cast<int>(std::lround(sized.size * fit.factor))));
        else
            font.setPointSizeF(sized.size * fit.factor);
        sized.widget->setFont(font);
    }
    for (const Placed& placed : places) {
        if (!placed.widget)
            continue;
        QRect at = ScaleRect(placed.geometry, fit.factor)
                       .translated(placed.onSurface ? fit.origin : QPoint());
        // Fonts were applied above, so sizeHint already reflects the new font when the label is
        // re-centred.
        if (placed.fitsText) {
            const QPoint centre = at.center();
            at.setSize(placed.widget->sizeHint());
            at.moveCenter(centre);
        }
        placed.widget->setGeometry(at);
    }
    for (const auto& [button, icon] : icons) {
        if (button)
            button->setIconSize(ScaleRect(QRect(QPoint(), icon), fit.factor).size());
    }
    // Callbacks run last, once every recorded widget has been placed.
    for (const auto& rescaled : rescaledCalls)
        rescaled(fit);
}
