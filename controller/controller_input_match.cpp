/*
 * A control change from the controller is turned into one editor action: the parameter rows are
 * tried first, then the fixed controllers for a random patch, the history's buttons, the travel
 * and the browse. The first match wins, and any other status byte is ignored before the channel is
 * even read.
 */
#include "controller/controller_input_match.h"

#include "synth/param_rows.h"

ControllerAction MatchControllerMessage(uint8_t status, uint8_t data1, uint8_t data2) {
    if ((status & 0xF0) != 0xB0)
        return {};
    const int channel = status & 0x0F;
    // A row's own channel and controller are tried before any fixed button, so a row match takes
    // the message whatever its value.
    for (int row = 0; row < kParamCount; ++row)
        if (kParamRows[row].bcrChannel == channel && kParamRows[row].bcrController == data1)
            return {ControllerAction::SetParam, row, data2};
    if (data1 == kRandomiseController && data2 == kRandomiseValue)
        return {ControllerAction::Randomise};
    if (data1 == kUndoController && data2 == kButtonOnValue)
        return {ControllerAction::Undo};
    if (data1 == kRedoController && data2 == kButtonOnValue)
        return {ControllerAction::Redo};
    if (data1 == kCompareController && (data2 == kButtonOnValue || data2 == 0))
        return {ControllerAction::Compare, -1, data2 == kButtonOnValue ? 1 : 0};
    if (data1 == kMorphController)
        return {ControllerAction::Morph, -1, data2};
    // Only presses go on from here: a browse button's release (0), or any other value, is ignored.
    if (data2 != kButtonOnValue)
        return {};
    if (data1 == kBrowsePreviousController || data1 == kBrowseNextController)
        return {ControllerAction::Browse, -1, data1 == kBrowseNextController ? 1 : -1};
    if (data1 == kBrowseKeepController)
        return {ControllerAction::Keep};
    if (data1 == kBrowseLeaveController)
        return {ControllerAction::Leave};
    return {};
}
