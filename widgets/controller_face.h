#pragma once
// The panel picture of the controller as it is: the picture holds every light dark and
// no knob pointer, and this paints over it the rings, pointers and button lights the
// controller shows. A change asks for a repaint of its control alone, and Qt merges the
// requests of one pass of the event loop, so a whole patch arriving repaints once.
//
// The face is laid out in design units (widgets/panel_geometry.h) and shown at any size with
// its proportions, centred on black: the picture, drawn at twice the design size, is
// scaled once per size into a copy of the face's own pixels, and the lights are painted
// over it through a scaled painter, so both stay sharp on a dense screen.
#include "widgets/wallpaper.h"

#include <QImage>

#include <array>
#include <cstdint>

class TControllerFace : public TWallpaper {
    Q_OBJECT
public:
    explicit TControllerFace(QWidget* parent = nullptr);

    // The control in row (of kPanelRows) and column, as the controller lights it: an
    // encoder's ring (bit i for LED i, 0 for dark, its pointer at the lit LED), a
    // button's light.
    void ShowRing(int row, int column, uint16_t ring);
    void ShowButton(int row, int column, bool lit);
    uint16_t Ring(int row, int column) const;
    bool ButtonShown(int row, int column) const;

    // The control's area on the face as it is shown now, its ring or key with the glow.
    QRect ControlRect(int row, int column) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Show(int row, int column, uint16_t state);
    const QImage& FittedPicture();

    // Per control: a ring's LEDs, or 1 for a lit button.
    std::array<std::array<uint16_t, 8>, 6> shown{};
    // The picture on black at the face's size in device pixels.
    QImage fitted;
    qint64 fittedPicture = 0; // the cache key of the picture it was made from
};
