#pragma once
// The control grid of the drawn front panel: the panel picture is drawn on it
// (tools/make_assets.cpp) and the window's value labels lie over its controls. Eight
// columns of six rows: push-encoders, two rows of buttons, three rows of encoders.
#include <array>
#include <optional>

inline constexpr int kPanelColumns = 8;

// The window's face as it is laid out, in design units: the panel picture spans its
// width, and the window shows it at any size with these proportions.
inline constexpr int kPanelDesignWidth = 946;
inline constexpr int kPanelDesignHeight = 758;

// The centre of column k, 0 to 7.
constexpr double PanelColumnCentre(int k) {
    return 85.0 + 84.4 * k;
}

enum class PanelControl { Encoder, Button };

// One row of the eight columns. A row's centre line is the middle of the value labels laid
// over it, so a label covers the knob or button it shows; the captions fall in the gaps
// below the rows. The lower button row has no value labels: it sits between the upper
// row's captions and the "Randomise" caption under its last key.
struct PanelRow {
    PanelControl kind;
    double centreY;
    int labelTop;        // of the value labels over the row; -1 for none
    int firstController; // the BCR2000 controller of the first column; -1 for none
};

inline constexpr std::array<PanelRow, 6> kPanelRows = {{
    {PanelControl::Encoder, 95, 87, 20},   // push-encoders
    {PanelControl::Button, 165, 155, 29},  // upper button row
    {PanelControl::Button, 221, -1, -1},   // lower button row
    {PanelControl::Encoder, 377, 367, 37}, // encoder row 1
    {PanelControl::Encoder, 524, 514, 45}, // encoder row 2
    {PanelControl::Encoder, 667, 657, 53}, // encoder row 3
}};

inline constexpr int kLowerButtonRow = 2;

// Where a control sits on the panel: its row of kPanelRows and its column.
struct PanelPlace {
    int row;
    int column;
    friend bool operator==(const PanelPlace&, const PanelPlace&) = default;
};

// The control that sends the BCR2000 controller number, among those under value labels.
constexpr std::optional<PanelPlace> PanelPlaceOfController(int controller) {
    for (int row = 0; row < static_cast<int>(kPanelRows.size()); ++row) {
        const int first = kPanelRows[row].firstController;
        if (first >= 0 && controller >= first && controller < first + kPanelColumns)
            return PanelPlace{row, controller - first};
    }
    return std::nullopt;
}

// How far a control reaches either side of its column's centre: an encoder's LED ring,
// half a button.
inline constexpr double kRingRadius = 26.5;
inline constexpr double kButtonWidth = 46.0;
inline constexpr double kButtonHeight = 22.0;
inline constexpr double kKnobRadius = 17.0;
// A ring has thirteen LEDs in an arc, from seven o'clock (the range's low end) clockwise
// to five o'clock (its high end).
inline constexpr int kRingLeds = 13;
// The LEDs of a ring sweep 270 degrees, from 135 left of the top to 135 right of it.
constexpr double RingLedDegrees(int led, int leds) {
    return -135.0 + 270.0 * led / (leds - 1);
}
