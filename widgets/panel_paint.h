#pragma once
// The controller's lights and knob pointers as painted on the panel picture. The picture
// drawn by tools/make_assets.cpp holds them dark; the window paints over it what the
// controller shows, with the same strokes, so a lit control looks the same wherever it
// is drawn.
#include <QPointF>

#include <cstdint>

class QPainter;

// The ring of the encoder centred at centre: bit i of lit for LED i from the low end;
// LEDs not lit are painted dark when paintDark is set.
void PaintLedRing(QPainter& p, QPointF centre, uint16_t lit, bool paintDark);

// The knob's pointer line, at the ring's LED led.
void PaintKnobPointer(QPainter& p, QPointF centre, int led);

// A rubber key seated in its recess, glowing red from its own LED when lit.
void PaintButton(QPainter& p, QPointF centre, bool lit, double width, double height);
