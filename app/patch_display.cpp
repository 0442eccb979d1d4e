// The pictures of the "Edit" page kept in step with the parameter table.
#include "widgets/panel_geometry.h"
#include "app/tf_midi.h"
#include "controller/led_ring.h"
#include "platform/shell/dialogs.h"
#include "synth/patch_pictures.h"
#include "widgets/controller_face.h"
#include "widgets/mbadsr2.h"
#include "widgets/mbgrafsw.h"

// With noPatch true every label shows its caption instead of a value; either way, every row's
// panel control is then redrawn from its current value.
void TfMidi::ShowNoPatchYet(bool noPatch) {
    for (CcParam& param : params) {
        if (noPatch)
            param.ShowCaption();
        else
            param.ShowHeldValue();
    }
    for (int32_t row = 0; row < kParamCount; ++row)
        ShowRowOnPanel(row);
}

// A parameter whose controller has no place on the panel draws nothing here. Without a value, an
// encoder's ring is drawn as 0 and a button as unlit.
void TfMidi::ShowRowOnPanel(int32_t row) {
    const CcParam& param = params[row];
    const std::optional<PanelPlace> place = PanelPlaceOfController(param.bcrController);
    if (!place)
        return;
    const int32_t plain = param.PlainValue();
    if (kPanelRows[static_cast<std::size_t>(place->row)].kind == PanelControl::Encoder)
        Wallpaper1->ShowRing(place->row, place->column,
                             param.HasValue() ? OneDotRing(plain, 0, param.maxValue) : 0);
    else
        // The set-up file's buttons count from value2 0 up to value1 maxValue.
        Wallpaper1->ShowButton(place->row, place->column,
                               param.HasValue() && ButtonLit(plain, param.maxValue, 0));
}

// Redraws everything that pictures one row. An envelope slot whose target is not usable raises a
// warning naming its index instead of drawing.
void TfMidi::UpdateParamDisplay(int32_t row) {
    const CcParam& param = params[row];
    ShowRowOnPanel(row);
    if (row == kOsc1WaveRow)
        gOsc1->SetState(param.PlainValue());
    if (row == kOsc2WaveRow)
        gOsc2->SetState(param.PlainValue());

    const EnvelopeTarget target = EnvelopeTargetOf(param.envelopeSlot);
    if (target.graph != EnvelopeGraph::None) {
        const bool vcf = target.graph == EnvelopeGraph::Vcf;
        if (target.usable)
            (vcf ? VCFadsr : VCAadsr)
                ->SetValue(ShownEnvelopeValue(target.index, param.value), target.index);
        else
            services.dialogs.MessageDlg((vcf ? QStringLiteral("VCF State outside range ")
                                             : QStringLiteral("VCA State outside range ")) +
                                            QString::number(target.index),
                                        DialogType::Warning, DialogButtons::Ok);
    }

    // The polarity row is checked on every row's update, but the VCF graph is redrawn only when
    // its value differs from the one last drawn. Points 7 and 1 mirror each other on a 0..31
    // scale: a start level of 5 puts 26 at point 1.
    const int32_t polarity = params[kPolarityRow].value;
    if (polarity != lastVcfPolarity) {
        lastVcfPolarity = polarity;
        const int32_t start = VcfStartLevel(polarity);
        VCFadsr->SetValue(start, 7);
        VCFadsr->SetValue(31 - start, 1);
    }
}

void TfMidi::WholePatch(bool begins) {
    // VCF first both ways; the session shows them again however the patch's road ended.
    VCFadsr->setVisible(!begins);
    VCAadsr->setVisible(!begins);
}

// All changed rows are loaded before any is drawn, so each redraw reads the new polarity even when
// that row comes later in the table.
void TfMidi::RowsChanged(const RowSet& rows, bool) {
    for (int32_t row = 0; row < kParamCount; ++row)
        if (rows.test(static_cast<std::size_t>(row)))
            params[row].SetFromDumpByte(static_cast<uint8_t>(session->Value(row)));
    // A whole patch shows values on every label, also those of rows it left as they were.
    if (rows.all())
        ShowNoPatchYet(false);
    for (int32_t row = 0; row < kParamCount; ++row)
        if (rows.test(static_cast<std::size_t>(row)))
            UpdateParamDisplay(row);
}
