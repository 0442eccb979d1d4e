#pragma once
// What the BCR2000 lights for a value it holds: the LEDs of an encoder's ring and a
// button's light. Pure, free of Qt: the panel picture draws from it what the controller
// shows. The ring's LEDs, kRingLeds, are counted with the panel's geometry.
#include "widgets/panel_geometry.h"

#include <cstdint>

// The ring in the set-up file's mode, "1dot": the one LED at the value's place in the
// range low..high, bit i for LED i from the low end. A value outside the range lights
// its nearer end, as the controller keeps values within the control's range. An empty
// range (high <= low) lights the low end.
uint16_t OneDotRing(int value, int low, int high);

// A button lights when its value is nearer value1 (its "on") than value2.
bool ButtonLit(int value, int value1, int value2);
