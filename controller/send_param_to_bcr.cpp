// Controller feedback: a parameter's value sent back to its control, so the BCR2000
// shows a patch that did not come from its own controls.
#include "app/tf_midi.h"
#include "controller/controller_feedback.h"
#include "controller/setup_file_send.h"
#include "history/history_controls.h"
#include "midi/midi_output.h"

#include <chrono>
#include <thread>

void TfMidi::SendParamToBcr(int32_t row) {
    if (MidiPCtoBC->PortState() == mosClosed)
        return;
    feedbackCrossings.Told(row, SteadyNowMs());
    PutParamToBcr(row);
}

void TfMidi::PutParamToBcr(int32_t row) {
    if (MidiPCtoBC->PortState() == mosClosed)
        return;
    // The controller takes its set-up file undisturbed; the send's end shows every row.
    if (setupSend->Running())
        return;
    const CcParam& param = params[row];
    const auto [status, controller, value] =
        FeedbackControlChange(param.bcrChannel, param.bcrController, param.value, param.shift);
    MidiPCtoBC->PutShort(status, controller, value);
}

// Programming the controller sets its controls to the set-up file's defaults: without
// the patch sent back, the first turn of a knob would move from there, not from the
// synthesizer's value.
void TfMidi::SendPatchToBcr() {
    if (MidiPCtoBC->PortState() == mosClosed)
        return;
    for (int row = 0; row < kParamCount; ++row) {
        SendParamToBcr(row);
        // Spaced as a decode spaces its feedback.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    History->ControllerProgrammed();
}
