#pragma once
// Where the editor's messages to the synthesizer go: the MIDI channel of its channel
// messages, and the format byte of its SysEx. The DW-6000 is read to take SysEx with the
// format byte 30 whatever its channel; an instrument may instead take only 3n, n its own
// channel. Which of the two holds is found out by asking, and remembered: what this file
// keeps. The channel itself is learned from a program change the synthesizer sends, or
// chosen by the user; a SysEx answer never tells it. Pure logic, free of Qt.
#include <cstdint>
#include <optional>
#include <string>

enum class SysexForm : uint8_t {
    Plain,     // format byte 30, whatever the channel
    OnChannel, // format byte 3n, n the channel (0 for MIDI channel 1)
};

struct SynthAddress {
    int channel = 0; // 0 for MIDI channel 1
    SysexForm form = SysexForm::Plain;

    // The low nibble of the format byte its SysEx carries.
    int SysexNibble() const { return form == SysexForm::OnChannel ? channel : 0; }
    bool operator==(const SynthAddress&) const = default;
};

// Which form the synthesizer's answers show. Requests go in Form(); a request that gets no
// answer has the other one tried once, then the one before it is kept. A form answered is
// known until one that is not answered is followed by the other being answered. On
// channel 1 both forms are the same bytes: there is nothing to try.
class SysexFormProbe {
public:
    explicit SysexFormProbe(SysexForm form = SysexForm::Plain, bool known = false)
        : form(form), known(known) {}

    SysexForm Form() const { return form; }
    // An answer has come to a request in Form().
    bool Known() const { return known; }

    // An answer came to what went in Form(): true when that tells something new, to be
    // remembered.
    bool Answered();
    // A request in Form() on channel got no answer: true when the other form is now to be
    // tried, false when both were (Form() is the one before again) or they are the same.
    bool Unanswered(int channel);

private:
    SysexForm form;
    bool known;
    bool trying = false; // Form() is the other one, being tried
};

// The settings file's words for a form: "30" and "3n".
std::string SysexFormName(SysexForm form);
std::optional<SysexForm> SysexFormNamed(const std::string& name);

// Where the channel the editor uses comes from.
enum class ChannelSource : uint8_t {
    Unknown, // neither seen nor chosen: a channel from an earlier editor, or the default
    Seen,    // a program change the synthesizer sent came on it
    Chosen,  // the user chose it
};

// What the "Midi" page says of it.
std::string DescribeChannelSource(ChannelSource source);
// The settings file's words: "seen", "chosen"; any other is Unknown.
std::string ChannelSourceName(ChannelSource source);
ChannelSource ChannelSourceNamed(const std::string& name);

// A program change (status byte status) heard from the synthesizer: the channel it came
// on, 0-15, for a program change; none for anything else.
std::optional<int> ChannelOfProgramChange(uint8_t status);
