#include "synth/cc_param.h"

#include <QLabel>

#include <algorithm>
#include <stdexcept>

namespace {

QString DisplayText(const CcParam& param, int32_t plain) {
    return param.valueNames.isEmpty() ? QString::number(plain) : param.valueNames.at(plain);
}

} // namespace

void CcParam::SetFromController(int32_t v) {
    const int32_t plain = std::clamp(v, 0, maxValue);
    ShowValue(plain);
    value = plain << shift;
}

void CcParam::SetFromDumpByte(uint8_t b) {
    value = b & mask;
    ShowValue(PlainValue());
}

// Value labels size themselves to their text. A centred label keeps its centre, any
// other its left edge, so a value stays over its control whatever its length. Each
// value's size is measured the first time it is shown: laying the text out again at
// every change took longer than the rest of an edit from the controller.
void CcParam::ShowValue(int32_t plain) {
    QLabel& shown = *label;
    const bool centred = shown.alignment() & Qt::AlignHCenter;
    const int centre = shown.x() + shown.width() / 2;
    shown.setText(DisplayText(*this, plain));
    const auto slot = static_cast<std::size_t>(plain);
    if (slot >= labelSizes.size())
        labelSizes.resize(slot + 1);
    if (labelSizes[slot].isValid()) {
        shown.resize(labelSizes[slot]);
    } else {
        shown.adjustSize();
        labelSizes[slot] = shown.size();
    }
    if (centred)
        shown.move(centre - shown.width() / 2, shown.y());
}

void FillParamTable(ParamTable& params, const LabelLookup& labelFor) {
    for (CcParam& param : params)
        param = CcParam{};
    for (int i = 0; i < kParamCount; ++i) {
        const ParamRow& row = kParamRows[i];
        CcParam& param = params[i];
        param.dumpIndex = row.dumpIndex;
        param.label = labelFor(QString::fromLatin1(row.label));
        if (param.label == nullptr)
            throw std::logic_error(std::string("The panel has no label ") + row.label);
        param.mask = row.mask;
        param.shift = row.shift;
        param.maxValue = row.maxValue;
        param.partner = row.partner;
        param.bcrChannel = row.bcrChannel;
        param.bcrController = row.bcrController;
        param.envelopeSlot = row.envelopeSlot;
        for (const char* name : row.valueNames)
            param.valueNames.append(QString::fromLatin1(name));
    }
}
