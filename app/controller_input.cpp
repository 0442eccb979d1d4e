// The controller's messages turned into parameter edits, each a step of the edit history,
// and the history's, the travel's and the browse's controls. Nothing is sent back to the
// controller for an edit, since it already shows the value it sent, unless a value of the
// editor's for that control crossed the turn. The editor's own messages coming back (a
// controller in mode S-3, a thru) are not answered. SysEx from the controller answers the
// set-up file's lines.
#include "app/tf_midi.h"

#include "browse/browse_controls.h"
#include "controller/controller_input_match.h"
#include "controller/controller_loop.h"
#include "controller/feedback_sender.h"
#include "controller/layout_keeper.h"
#include "controller/setup_file_send.h"
#include "history/history_controls.h"
#include "midi/midi_input.h"
#include "morph/morph_controls.h"
#include "synth/param_rows.h"

#include <algorithm>
#include <optional>

void TfMidi::MidiBCtoPCMidiInput() {
    while (MidiBCtoPC->GetEventCount() > 0) {
        const std::unique_ptr<TMyMidiEvent> event = MidiBCtoPC->GetMidiEvent();
        if (event->SysexData) {
            setupSend->Received({event->SysexData.get(), event->SysexSize});
            Layout->Received({event->SysexData.get(), event->SysexSize});
            continue;
        }
        const ControllerAction action =
            MatchControllerMessage(event->StatusByte, event->DataByte1, event->DataByte2);
        const bool param = action.kind == ControllerAction::SetParam;
        const bool holds =
            param && std::clamp(action.value, 0, kParamRows[std::size_t(action.row)].maxValue) ==
                         Session().Plain(action.row);
        if (ControllerLoop->Returned(event->StatusByte, event->DataByte1, event->DataByte2,
                                     param ? std::optional(holds) : std::nullopt)) {
            // An older value of the editor's, come back while a newer one is on its way,
            // may as well be a turn to that value, which the controller then shows.
            if (param && !holds)
                feedback->Doubted(action.row);
            continue;
        }
        switch (action.kind) {
        case ControllerAction::Ignore:
            break;
        case ControllerAction::SetParam:
            Session().Apply(PatchChange::Row(action.row, action.value), ChangeSource::Controller);
            break;
        case ControllerAction::Randomise:
            Randomise();
            break;
        case ControllerAction::Undo:
            History->Undo();
            break;
        case ControllerAction::Redo:
            History->Redo();
            break;
        case ControllerAction::Compare:
            History->SetComparing(action.value != 0);
            break;
        case ControllerAction::Morph:
            Morph->Turned(action.value);
            break;
        case ControllerAction::Browse:
            Browse->Step(action.value);
            break;
        case ControllerAction::Keep:
            Browse->Keep();
            break;
        case ControllerAction::Leave:
            Browse->Leave();
            break;
        }
    }
}
