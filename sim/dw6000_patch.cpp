/*
 * A shared table maps each sound parameter to a patch byte, a bit mask, a panel maximum and
 * optional value names; it is built on the first call and reused after that. A field's code is the
 * byte masked and shifted down by the mask's lowest set bit. Text turns that code into a name or a
 * number. DescribePatchByte scans the table for every field held in one byte and joins their
 * texts.
 */
#include "sim/dw6000_patch.h"

#include <bit>

namespace {
const std::vector<const char*> kWaveNames = {"Brass&Str", "Violin",    "Ac. Piano", "Elec Piano",
                                             "SynthBass", "Saxophone", "Clavinet",  "Bell-Gong"};
const std::vector<const char*> kOctaveNames = {"16'", " 8'", " 4'", "INHIBIT"};
} // namespace

int Dw6000Field::Shift() const {
    // The shift is the count of zero bits below the mask: 0x60 gives 5, 0x38 gives 3, 0x07 gives
    // 0.
    return std::countr_zero(static_cast<unsigned>(mask));
}

std::string Dw6000Field::Text(uint8_t byte) const {
    const int code = Code(byte);
    if (valueNames.empty())
        return std::to_string(code);
    // Each named field's list has one name per code its mask can hold (0x38 gives 8), so a stored
    // code above maxValue still finds a name, often "INHIBIT".
    return valueNames[static_cast<size_t>(code)];
}

const std::vector<Dw6000Field>& Dw6000Fields() {
    // Bytes 18-25 each hold two fields with disjoint masks: byte 18 holds VCA Sustain in 0x1F and
    // Bend VCF in 0x20.
    static const std::vector<Dw6000Field> kFields = {
        {"Assign Mode", 0, 0x30, 2, {"Poly 1", "Poly 2", "Unison", "INHIBIT"}},
        {"Bend Osc", 0, 0x0F, 12, {}},
        {"Portamento", 1, 0x1F, 31, {}},
        {"Osc1 Level", 2, 0x1F, 31, {}},
        {"Osc2 Level", 3, 0x1F, 31, {}},
        {"Noise Level", 4, 0x1F, 31, {}},
        {"VCF Cutoff", 5, 0x3F, 63, {}},
        {"Resonance", 6, 0x1F, 31, {}},
        {"VCF Intensity", 7, 0x1F, 31, {}},
        {"VCF Env - Attack", 8, 0x1F, 31, {}},
        {"VCF Decay", 9, 0x1F, 31, {}},
        {"VCF Break point", 10, 0x1F, 31, {}},
        {"VCF Slope", 11, 0x1F, 31, {}},
        {"VCF Sustain", 12, 0x1F, 31, {}},
        {"VCF Release", 13, 0x1F, 31, {}},
        {"VCA Env - Attack", 14, 0x1F, 31, {}},
        {"VCA Decay", 15, 0x1F, 31, {}},
        {"VCA Break point", 16, 0x1F, 31, {}},
        {"VCA Slope", 17, 0x1F, 31, {}},
        {"VCA Sustain", 18, 0x1F, 31, {}},
        {"VCA Release", 19, 0x1F, 31, {}},
        {"Bend VCF", 18, 0x20, 1, {"Off", "On"}},
        {"Osc1 Octave", 19, 0x60, 2, kOctaveNames},
        {"Osc2 Octave", 20, 0x60, 2, kOctaveNames},
        {"MG Freq", 20, 0x1F, 31, {}},
        {"Kbd Track", 21, 0x60, 2, {"Off", "Half", "Full", "INHIBIT"}},
        {"MG Delay", 21, 0x1F, 31, {}},
        {"Polarity", 22, 0x20, 1, {"Normal", "Invert"}},
        {"MG Osc", 22, 0x1F, 31, {}},
        {"Chorus", 23, 0x20, 1, {"Off", "On"}},
        {"MG VCF", 23, 0x1F, 31, {}},
        {"Osc1 Wave", 24, 0x38, 7, kWaveNames},
        {"Osc2 Wave", 24, 0x07, 7, kWaveNames},
        {"Osc2 Interval",
         25,
         0x38,
         4,
         {"Unison", "Minor 3rd", "Major 3rd", "Perfect 4th", "Perfect 5th", "INHIBIT", "INHIBIT",
          "INHIBIT"}},
        {"Osc2 Detune", 25, 0x07, 6, {}},
    };
    return kFields;
}

std::string DescribePatchByte(const Dw6000Patch& patch, int byte) {
    std::string text;
    for (const Dw6000Field& field : Dw6000Fields()) {
        if (field.byte != byte)
            continue;
        if (!text.empty())
            text += ", ";
        text += field.name;
        text += " = ";
        // The patch is read only once a field has matched, so a byte no field holds returns an
        // empty string without being indexed.
        text += field.Text(patch[static_cast<size_t>(byte)]);
    }
    return text;
}
