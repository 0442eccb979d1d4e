/*
 * Turns a held value into the one ring LED's bit and a button's lit state, both by plain integer
 * arithmetic.
 */
#include "controller/led_ring.h"

#include <algorithm>
#include <cstdlib>

uint16_t OneDotRing(int value, int low, int high) {
    if (high <= low)
        return 1;
    const int clamped = std::clamp(value, low, high);
    // Nearest LED, halves rounded up: 0..3 lights LEDs 0, 4, 8 and 12.
    const int span = high - low;
    const int led = ((clamped - low) * (kRingLeds - 1) * 2 + span) / (2 * span);
    return static_cast<uint16_t>(1u << led);
}

bool ButtonLit(int value, int value1, int value2) {
    // At equal distance from both values, the button stays unlit.
    return std::abs(value - value1) < std::abs(value - value2);
}
