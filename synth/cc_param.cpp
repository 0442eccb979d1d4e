#include "synth/cc_param.h"

#include <QAccessible>
#include <QFontMetrics>
#include <QLabel>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

// A caption in place of a value: smaller than a value, so the longest fits between its
// neighbours, and dimmed.
constexpr int kCaptionPoints = 9;
const QColor kCaptionText(128, 128, 96);

void SetTextColour(QLabel& label, const QColor& colour) {
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, colour);
    label.setPalette(palette);
}

bool Centred(const QLabel& label) {
    return label.alignment() & Qt::AlignHCenter;
}

} // namespace

QString CcParam::ValueText(int32_t plain) const {
    return valueNames.isEmpty() ? QString::number(plain) : valueNames.at(plain);
}

void CcParam::SetFromController(int32_t v) {
    const int32_t plain = std::clamp(v, 0, maxValue);
    value = plain << shift;
    ShowValue(plain);
}

void CcParam::SetFromDumpByte(uint8_t b) {
    value = b & mask;
    ShowValue(PlainValue());
}

QFont CcParam::Scaled(double points) const {
    QFont scaled = valueFont;
    scaled.setPointSizeF(points * scale);
    return scaled;
}

int CcParam::ScaledAnchor() const {
    return originX + static_cast<int>(std::lround(anchorX * scale));
}

void CcParam::Rescale(double factor, int originX_) {
    scale = factor;
    originX = originX_;
    labelSizes.clear();
    if (!HasValue()) {
        ShowCaption();
        return;
    }
    label->setFont(Scaled(valueFont.pointSizeF()));
    FitValue(shown);
}

void CcParam::ShowCaption() {
    QLabel& text = *label;
    shown = -1;
    // A left-aligned label's values start at its anchor: the caption is centred over the
    // widest of them.
    int centre = ScaledAnchor();
    if (!Centred(text)) {
        const QFontMetrics metrics(Scaled(valueFont.pointSizeF()));
        int widest = 0;
        for (int32_t plain = 0; plain <= maxValue; ++plain)
            widest = std::max(widest, metrics.horizontalAdvance(ValueText(plain)));
        centre += widest / 2;
    }
    text.setFont(Scaled(kCaptionPoints));
    SetTextColour(text, kCaptionText);
    text.setText(caption);
    text.adjustSize();
    text.move(centre - text.width() / 2, text.y());
}

void CcParam::ShowHeldValue() {
    if (!HasValue())
        ShowValue(PlainValue());
}

// Value labels size themselves to their text. A centred label keeps its centre, any
// other its left edge, so a value stays over its control whatever its length. Each
// value's size is measured the first time it is shown: laying the text out again at
// every change took longer than the rest of an edit from the controller.
void CcParam::ShowValue(int32_t plain) {
    if (plain == shown)
        return;
    QLabel& text = *label;
    if (!HasValue()) {
        text.setFont(Scaled(valueFont.pointSizeF()));
        SetTextColour(text, valueColour);
    }
    shown = plain;
    text.setText(ValueText(plain));
    FitValue(plain);
    // Whatever changed it, the controller, a dump or the screen, a screen reader hears
    // the new value.
    QAccessibleValueChangeEvent changed(&text, plain);
    QAccessible::updateAccessibility(&changed);
}

void CcParam::FitValue(int32_t plain) {
    QLabel& text = *label;
    const auto slot = static_cast<std::size_t>(plain);
    if (slot >= labelSizes.size())
        labelSizes.resize(slot + 1);
    if (labelSizes[slot].isValid()) {
        text.resize(labelSizes[slot]);
    } else {
        text.adjustSize();
        labelSizes[slot] = text.size();
    }
    const int anchor = ScaledAnchor();
    text.move(Centred(text) ? anchor - text.width() / 2 : anchor, text.y());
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
        param.caption = QString::fromLatin1(row.caption);
        const QLabel& text = *param.label;
        param.valueFont = text.font();
        param.valueColour = text.palette().color(QPalette::WindowText);
        param.anchorX = Centred(text) ? text.x() + text.width() / 2 : text.x();
    }
}
