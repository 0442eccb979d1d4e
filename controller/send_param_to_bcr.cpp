// Controller feedback: a parameter's value sent back to its control, so the BCR2000
// shows a patch that did not come from its own controls.
#include "app/tf_midi.h"
#include "controller/controller_feedback.h"
#include "controller/setup_file_send.h"
#include "midi/midi_output.h"

void TfMidi::SendParamToBcr(int32_t row) {
    if (MidiPCtoBC->PortState() == mosClosed)
        return;
    feedbackCrossings.Told(row, SteadyNowMs());
    PutParamToBcr(row);
}

void TfMidi::PutParamToBcr(int32_t row) {
    if (MidiPCtoBC->PortState() == mosClosed)
        return;
    // The controller takes its set-up file undisturbed.
    if (setupSend->Running()) {
        feedbackHeld.set(static_cast<std::size_t>(row));
        return;
    }
    const CcParam& param = params[row];
    const auto [status, controller, value] =
        FeedbackControlChange(param.bcrChannel, param.bcrController, param.value, param.shift);
    MidiPCtoBC->PutShort(status, controller, value);
}

void TfMidi::SendHeldFeedback() {
    for (int row = 0; row < kParamCount; ++row)
        if (feedbackHeld.test(static_cast<std::size_t>(row))) {
            feedbackHeld.reset(static_cast<std::size_t>(row));
            SendParamToBcr(row);
        }
}
