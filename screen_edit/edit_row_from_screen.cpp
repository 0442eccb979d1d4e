// The one road of every edit made on the screen, each a step of the edit history.
#include "app/tf_midi.h"

#include "history/history_controls.h"

#include <algorithm>

void TfMidi::EditRowFromScreen(int32_t row, int32_t value) {
    CcParam& param = params[row];
    const int32_t plain = std::clamp(value, 0, param.maxValue);
    if (plain == param.PlainValue())
        return;
    param.SetFromController(plain);
    // The controller did not move: its ring must be told, unlike after a turn of its own.
    SendParamToBcr(row);
    SendParamToSynth(row);
    // A wheel run or a drag on one row is one step: the history merges moves of a row
    // that follow each other closely.
    History->RowEdited(row);
}
