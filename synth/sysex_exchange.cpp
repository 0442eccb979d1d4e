// The editor's traffic with the synthesizer: the dump request, the patch dump that
// answers it, and a parameter change for every edit.
#include "app/tf_midi.h"
#include "history/history_controls.h"
#include "library/patch_library.h"
#include "midi/midi_input.h"
#include "midi/midi_output.h"
#include "platform/shell/dialogs.h"
#include "synth/dw6000_sysex.h"
#include "synth/graphs_hidden.h"

#include <span>

void TfMidi::bGetPatchClick() {
    if (MidiPCToSynth->PortState() != mosClosed) {
        MidiPCToSynth->PutLong(kDumpRequestMsg.data(), kDumpRequestMsg.size());
        editsDuringFetch.RequestSent();
    }
}

void TfMidi::MidiSynthToPCMidiInput() {
    while (MidiSynthToPC->GetEventCount() > 0) {
        const std::unique_ptr<TMyMidiEvent> event = MidiSynthToPC->GetMidiEvent();
        // A backup or write of the library takes the synthesizer's answers meanwhile.
        if (PatchLibrary->TakeSynthEvent(*event))
            continue;
        if ((event->StatusByte & 0xF0) == 0xC0) {
            // The synthesizer has changed program: ask for the new one.
            bGetPatchClick();
        } else if (event->SysexSize > 0) {
            synthSysexStream.assign(event->SysexData.get(),
                                    event->SysexData.get() + event->SysexSize);
            AcceptSynthSysex(synthSysexStream);
        }
    }
}

void TfMidi::AcceptSynthSysex(const std::vector<uint8_t>& stream, PatchSource source) {
    const std::size_t kept = KeepSysexBlock(stream, sysexBuffer);
    lastSysexSize = static_cast<int32_t>(kept);
    if (IsDw6000PatchDump(std::span(sysexBuffer.data(), kept)))
        DecodePatch(sysexBuffer.data(), source);
}

void TfMidi::DecodePatch(const uint8_t* data, PatchSource source) {
    const GraphsHidden hidden(*this);
    const DecodedPatch patch = DecodeDump(std::span(data, static_cast<std::size_t>(lastSysexSize)));
    // Rows edited after the request this dump answers hold values newer than the
    // dump's: they keep them, and are sent again once the patch is in, so the
    // synthesizer holds them too, whatever it made of the edit while it answered.
    const EditsDuringFetch::Rows edited =
        source == PatchSource::Fetched ? editsDuringFetch.DumpArrived() : EditsDuringFetch::Rows{};
    ShowNoPatchYet(false);
    for (int row = 0; row < kParamCount; ++row) {
        if (row == patch.rows) {
            services.dialogs.MessageDlg(QStringLiteral("Sysex block too small for patch"),
                                        DialogType::Error, DialogButtons::Ok);
            break;
        }
        // Already under the row's mask, which SetFromDumpByte keeps as it is.
        if (!edited.test(static_cast<std::size_t>(row)))
            params[row].SetFromDumpByte(static_cast<uint8_t>(patch.values[row]));
        UpdateParamDisplay(row);
        SendParamToBcr(row);
    }
    // After the whole patch, so a byte shared with another row carries that row's value
    // from the dump; as edits, so an answer still on its way keeps them too.
    for (int row = 0; row < patch.rows; ++row)
        if (edited.test(static_cast<std::size_t>(row)))
            SendParamToSynth(row);
    // A program change, "Get Patch From DW6000", a device reopened, start-up or an
    // audition: the new patch replaced the edit, which stays one undo away.
    History->PatchArrived(source);
}

void TfMidi::SendParamToSynth(int32_t row) {
    editsDuringFetch.Edited(row);
    const CcParam& param = params[row];
    const int32_t partnerValue = param.partner >= 0 ? params[param.partner].value : 0;
    SetParamChange(paramChangeMsg, param.dumpIndex,
                   ParamChangeByte(param.value, param.partner, partnerValue));
    if (MidiPCToSynth->PortState() != mosClosed)
        MidiPCToSynth->PutLong(paramChangeMsg.data(), paramChangeMsg.size());
    UpdateParamDisplay(row);
}
