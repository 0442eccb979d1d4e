#pragma once
// What a message from the controller asks the editor to do: set the parameter whose
// control sent it, draw a random patch, or nothing.
#include <cstdint>

// No parameter uses controller 120; value 1 on it, on any channel, draws a patch.
inline constexpr uint8_t kRandomiseController = 120;
inline constexpr uint8_t kRandomiseValue = 1;

// The history's buttons, on controllers no parameter uses and the MIDI standard leaves
// undefined. Undo and redo act on the press (127). Compare latches on the controller:
// 127 asks to compare, 0 to stop; the editor sends the button its state back.
inline constexpr uint8_t kUndoController = 102;
inline constexpr uint8_t kRedoController = 103;
inline constexpr uint8_t kCompareController = 104;
inline constexpr uint8_t kButtonOnValue = 127;
// What the momentary buttons (Randomise, undo, redo and the browse's four) send on
// release: a value none of their controllers acts on, so that one press is one action.
inline constexpr uint8_t kButtonReleaseValue = 0;

// The travel between the edit and another patch: one encoder, 0 at the edit and 127 at
// the other end, on a controller no parameter uses.
inline constexpr uint8_t kMorphController = 60;

// Browsing the library: the patch before and after in the list, keeping the patch
// browsed to and leaving back to the patch from before, each on its press (127), on
// controllers no parameter uses and the MIDI standard leaves undefined.
inline constexpr uint8_t kBrowsePreviousController = 105;
inline constexpr uint8_t kBrowseNextController = 106;
inline constexpr uint8_t kBrowseKeepController = 107;
inline constexpr uint8_t kBrowseLeaveController = 108;

struct ControllerAction {
    enum Kind { Ignore, SetParam, Randomise, Undo, Redo, Compare, Morph, Browse, Keep, Leave };
    Kind kind = Ignore;
    int row = -1; // SetParam: the parameter row
    // SetParam: the value as received, unchecked; Compare: 1 on, 0 off; Morph: 0-127;
    // Browse: +1 the next patch, -1 the one before
    int value = 0;

    bool operator==(const ControllerAction&) const = default;
};

// A control change sets the first row, in row order, whose channel (the status byte's low
// four bits) and controller number match; an unmatched one on controller 120 with value 1
// draws a patch, the history's buttons undo, redo and compare, the travel's encoder
// moves, and the browse's buttons step, keep and leave, on any channel. Everything else
// is ignored: other controllers and values, notes, program changes, pitch bend, SysEx (the
// controller's replies while it is being programmed), active sensing.
ControllerAction MatchControllerMessage(uint8_t status, uint8_t data1, uint8_t data2);
