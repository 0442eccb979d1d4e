/*
 * Defines how a buffer-header owner takes and gives back its memory, the name tables for output
 * technologies and General MIDI programs, and the lookups from an instrument number or status byte
 * to display text. TMyMidiHdr takes two fixed blocks from GlobalSharedLockedAlloc, one for the
 * platform header and one for the data, and points the header at the data. The header's Valid then
 * tells callers whether both blocks were made.
 */
#include "midi/midi_type.h"

#include "platform/notify/exception_message.h"

#include <cstdio>
#include <new>

// With size 0 both pointers stay null and Valid reports true, so an owner for an empty message
// carries no blocks.
TMyMidiHdr::TMyMidiHdr(uint16_t size) : size_(size) {
    if (size == 0)
        return;
    // Each block is asked for on its own, and either may fail and leave its pointer null, which
    // Valid reports as false.
    Header = static_cast<MidiHeader*>(GlobalSharedLockedAlloc(sizeof(MidiHeader), HeaderBlock));
    Data = static_cast<uint8_t*>(GlobalSharedLockedAlloc(size, DataBlock));
    if (Header) {
        // The block is raw memory, so a value-initialized MidiHeader is built in it with placement
        // new before its fields are set.
        new (Header) MidiHeader{};
        Header->data = Data;
        // When the data block failed, the header gives length 0 rather than a length with no
        // buffer behind it.
        Header->bufferLength = Data ? size : 0;
    }
}

// Runs also for blocks never made (size 0 or a failed allocation), with their handle 0 and pointer
// null; the data goes before the header that points at it.
TMyMidiHdr::~TMyMidiHdr() {
    GlobalSharedLockedFree(DataBlock, Data);
    GlobalSharedLockedFree(HeaderBlock, Header);
}

// Indexed by OutPortTech value, from opt_None at 0 to opt_Mapper at 5, one entry for each of the
// enumeration's six values.
const std::array<std::string, 6> TechNameMap = {
    "None", "MIDI Port", "Generic Synth", "Square Wave Synth", "FM Synth", "MIDI Mapper",
};

// Indexed by General MIDI program number, 0 to 127, eight programs to each family marked below.
const std::array<std::string, 128> TGMInstrumentStringMap = {
    // Piano
    "Acoustic Grand Piano",
    "Bright Acoustic Piano",
    "Electric Grand Piano",
    "Honky-tonk Piano",
    "Electric Piano 1",
    "Electric Piano 2",
    "Harpsichord",
    "Clavinet",
    // Chromatic percussion
    "Celesta",
    "Glockenspiel",
    "Music Box",
    "Vibraphone",
    "Marimba",
    "Xylophone",
    "Tubular Bells",
    "Dulcimer",
    // Organ
    "Drawbar Organ",
    "Percussive Organ",
    "Rock Organ",
    "Church Organ",
    "Reed Organ",
    "Accordion",
    "Harmonica",
    "Tango Accordion",
    // Guitar
    "Acoustic Guitar (nylon)",
    "Acoustic Guitar (steel)",
    "Electric Guitar (jazz)",
    "Electric Guitar (clean)",
    "Electric Guitar (muted)",
    "Overdriven Guitar",
    "Distortion Guitar",
    "Guitar Harmonics",
    // Bass
    "Acoustic Bass",
    "Electric Bass (finger)",
    "Electric Bass (pick)",
    "Fretless Bass",
    "Slap Bass 1",
    "Slap Bass 2",
    "Synth Bass 1",
    "Synth Bass 2",
    // Strings
    "Violin",
    "Viola",
    "Cello",
    "Contrabass",
    "Tremolo Strings",
    "Pizzicato Strings",
    "Orchestral Harp",
    "Timpani",
    // Ensemble
    "String Ensemble 1",
    "String Ensemble 2",
    "Synth Strings 1",
    "Synth Strings 2",
    "Choir Aahs",
    "Voice Oohs",
    "Synth Choir",
    "Orchestra Hit",
    // Brass
    "Trumpet",
    "Trombone",
    "Tuba",
    "Muted Trumpet",
    "French Horn",
    "Brass Section",
    "Synth Brass 1",
    "Synth Brass 2",
    // Reed
    "Soprano Sax",
    "Alto Sax",
    "Tenor Sax",
    "Baritone Sax",
    "Oboe",
    "English Horn",
    "Bassoon",
    "Clarinet",
    // Pipe
    "Piccolo",
    "Flute",
    "Recorder",
    "Pan Flute",
    "Blown Bottle",
    "Shakuhachi",
    "Whistle",
    "Ocarina",
    // Synth lead
    "Lead 1 (square)",
    "Lead 2 (sawtooth)",
    "Lead 3 (calliope)",
    "Lead 4 (chiff)",
    "Lead 5 (charang)",
    "Lead 6 (voice)",
    "Lead 7 (fifths)",
    "Lead 8 (bass + lead)",
    // Synth pad
    "Pad 1 (new age)",
    "Pad 2 (warm)",
    "Pad 3 (polysynth)",
    "Pad 4 (choir)",
    "Pad 5 (bowed)",
    "Pad 6 (metallic)",
    "Pad 7 (halo)",
    "Pad 8 (sweep)",
    // Synth effects
    "FX 1 (rain)",
    "FX 2 (soundtrack)",
    "FX 3 (crystal)",
    "FX 4 (atmosphere)",
    "FX 5 (brightness)",
    "FX 6 (goblins)",
    "FX 7 (echoes)",
    "FX 8 (sci-fi)",
    // Ethnic
    "Sitar",
    "Banjo",
    "Shamisen",
    "Koto",
    "Kalimba",
    "Bagpipe",
    "Fiddle",
    "Shanai",
    // Percussive
    "Tinkle Bell",
    "Agogo",
    "Steel Drums",
    "Woodblock",
    "Taiko Drum",
    "Melodic Tom",
    "Synth Drum",
    "Reverse Cymbal",
    // Sound effects
    "Guitar Fret Noise",
    "Breath Noise",
    "Seashore",
    "Bird Tweet",
    "Telephone Ring",
    "Helicopter",
    "Applause",
    "Gunshot",
};

std::string MIDIInstrumentToStr(TGMInstrumentPatch instrument) {
    // The mask keeps the index inside the 128 entries: 130 (0x82) reads entry 2, "Electric Grand
    // Piano".
    return TGMInstrumentStringMap[static_cast<uint8_t>(instrument) & 0x7F];
}

std::string MidiMessageToStr(uint8_t status) {
    if (status < 0x80)
        return "Data Byte";
    // Channel messages are named by the high nibble alone, so 0x93 gives "Note On" whatever the
    // channel; 0xF0 to 0xFF fall through to the second switch.
    switch (status & 0xF0) {
    case 0x80:
        return "Note Off";
    case 0x90:
        return "Note On";
    case 0xA0:
        return "Note Aftertouch";
    case 0xB0:
        return "Controller Change";
    case 0xC0:
        return "Program Change";
    case 0xD0:
        return "Channel Aftertouch";
    case 0xE0:
        return "Pitch Bend";
    default:
        break;
    }
    // Only 0xF0 to 0xFF reach here; 0xF4, 0xF5, 0xF9 and 0xFD have no case and come out
    // "Undefined".
    switch (status) {
    case 0xF0:
        return "System Exclusive";
    case 0xF1:
        return "MIDI Time Code Quarter Frame";
    case 0xF2:
        return "Song Position Pointer";
    case 0xF3:
        return "Song Select";
    case 0xF6:
        return "Tune Request";
    case 0xF7:
        return "End of System Exclusive";
    case 0xF8:
        return "Timing Clock";
    case 0xFA:
        return "Start";
    case 0xFB:
        return "Continue";
    case 0xFC:
        return "Stop";
    case 0xFE:
        return "Active Sensing";
    case 0xFF:
        return "System Reset";
    default:
        return "Undefined";
    }
}

void SetPatchChannels(TPatchArray& patches, uint8_t patch, uint16_t channels) {
    // The patch is masked to seven bits like the instrument lookup, so patch 200 (0xC8) sets entry
    // 72.
    patches[patch & 0x7F] = channels;
}

void UnhandledPortError(QObject*, const std::exception_ptr& error) {
    // One line to standard error per error, in the local 8-bit encoding; the sender is not used.
    std::fprintf(stderr, "quorvin: %s\n", ExceptionMessage(error).toLocal8Bit().constData());
}
