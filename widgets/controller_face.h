#pragma once
// The panel picture of the controller as it is: the picture holds every light dark and
// no knob pointer, and this paints over it the rings, pointers and button lights the
// controller shows. A change asks for a repaint of its control alone, and Qt merges the
// requests of one pass of the event loop, so a whole patch arriving repaints once.
#include "widgets/wallpaper.h"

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

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Show(int row, int column, uint16_t state);
    QRect ControlRect(int row, int column) const;

    // Per control: a ring's LEDs, or 1 for a lit button.
    std::array<std::array<uint16_t, 8>, 6> shown{};
};
