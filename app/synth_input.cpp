// The editor's traffic with the synthesizer: the dump request, the patch dump that
// answers it, and a parameter change for every edit, all through the synthesizer link.
#include "app/tf_midi.h"
#include "midi/midi_input.h"
#include "platform/shell/dialogs.h"
#include "synth/dw6000_sysex.h"
#include "synth/panel_follow_controls.h"
#include "synth/synth_channel.h"
#include "synth/synth_port.h"

#include <algorithm>
#include <optional>
#include <span>

SynthLink& TfMidi::Synth() {
    return synthPort->Link();
}

void TfMidi::bGetPatchClick() {
    Synth().RequestPatch();
}

void TfMidi::MidiSynthToPCMidiInput() {
    while (MidiSynthToPC->GetEventCount() > 0) {
        const std::unique_ptr<TMyMidiEvent> event = MidiSynthToPC->GetMidiEvent();
        // A backup or write of the library takes the synthesizer's answers meanwhile;
        // its program changes mean nothing to the patch being edited.
        if (Synth().Busy()) {
            if (event->SysexSize > 0)
                Synth().Answer(std::span(event->SysexData.get(), event->SysexSize));
            continue;
        }
        if (const std::optional<int> channel = ChannelOfProgramChange(event->StatusByte)) {
            // A program chosen on the synthesizer's panel: it sends the change on its
            // channel, which the editor thus sees. Ask for the new program.
            SynthChannel->Seen(*channel);
            Synth().ProgramChanged(event->DataByte1 & 0x3F);
            bGetPatchClick();
        } else if (event->SysexSize > 0) {
            AcceptSynthSysex(std::span(event->SysexData.get(), event->SysexSize));
        }
    }
}

void TfMidi::AcceptSynthSysex(std::span<const uint8_t> block) {
    if (synthSysex.Accept(block))
        DecodePatch(synthSysex.Kept());
}

void TfMidi::DecodePatch(std::span<const uint8_t> block) {
    const DecodedPatch patch = DecodeDump(block);
    // Rows sent after the request this dump answers hold values newer than the dump's,
    // which the synthesizer got after it answered: they keep them. A program change,
    // "Get Patch From DW6000", a device reopened or start-up: the new patch replaced the
    // edit, which stays one undo away. The answer to a poll tells what was changed on the
    // synthesizer's own panel since, an edit of its own; before any patch is shown it is
    // the first patch.
    const bool shown = std::ranges::all_of(params, [](const CcParam& p) { return p.HasValue(); });
    const bool panel = PanelFollow->AnswersPoll() && shown;
    Session().Apply(
        PatchChange::Dump(PatchOfValues(patch.values), patch.rows, Synth().DumpArrived(block)),
        panel ? ChangeSource::Panel : ChangeSource::Synthesizer);
    if (patch.rows < kParamCount)
        services.dialogs.MessageDlg(QStringLiteral("Sysex block too small for patch"),
                                    DialogType::Error, DialogButtons::Ok);
}
