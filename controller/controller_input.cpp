// The controller's messages turned into parameter edits, each a step of the edit history,
// and the history's buttons. Nothing is sent back to the controller for an edit: it
// already shows the value it sent.
#include "app/tf_midi.h"

#include "controller/controller_input_match.h"
#include "history/history_controls.h"
#include "midi/midi_input.h"

void TfMidi::MidiBCtoPCMidiInput() {
    while (MidiBCtoPC->GetEventCount() > 0) {
        const std::unique_ptr<TMyMidiEvent> event = MidiBCtoPC->GetMidiEvent();
        const ControllerAction action =
            MatchControllerMessage(event->StatusByte, event->DataByte1, event->DataByte2);
        if (action.kind == ControllerAction::SetParam) {
            params[action.row].SetFromController(action.value);
            SendParamToSynth(action.row);
            History->RowEdited(action.row);
        } else if (action.kind == ControllerAction::Randomise) {
            Randomise();
        } else if (action.kind == ControllerAction::Undo) {
            History->Undo();
        } else if (action.kind == ControllerAction::Redo) {
            History->Redo();
        } else if (action.kind == ControllerAction::Compare) {
            History->SetComparing(action.value != 0);
        }
    }
}
