// The one road of every edit made on the screen.
#include "app/tf_midi.h"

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
}
