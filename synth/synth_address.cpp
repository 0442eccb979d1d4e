/*
 * Keeps the SysEx form probe's bookkeeping, and maps forms and channel sources to the settings
 * file's words and the Midi page's text; unknown words give no form or Unknown.
 */
#include "synth/synth_address.h"

namespace {

SysexForm Other(SysexForm form) {
    return form == SysexForm::Plain ? SysexForm::OnChannel : SysexForm::Plain;
}

} // namespace

// News when the answer came to a form being tried, or when no form was known before; afterwards
// the form is known and no trial runs.
bool SysexFormProbe::Answered() {
    const bool news = trying || !known;
    trying = false;
    known = true;
    return news;
}

// On channel 0 nothing changes. Otherwise each silence flips both the form and trying, so a first
// silence starts a trial (true) and a second restores the earlier form (false).
bool SysexFormProbe::Unanswered(int channel) {
    if (channel == 0)
        return false;
    form = Other(form);
    trying = !trying;
    return trying;
}

std::string SysexFormName(SysexForm form) {
    return form == SysexForm::Plain ? "30" : "3n";
}

std::optional<SysexForm> SysexFormNamed(const std::string& name) {
    if (name == "30")
        return SysexForm::Plain;
    if (name == "3n")
        return SysexForm::OnChannel;
    return std::nullopt;
}

std::string DescribeChannelSource(ChannelSource source) {
    switch (source) {
    case ChannelSource::Seen:
        return "seen on the DW-6000";
    case ChannelSource::Chosen:
        return "chosen by you";
    case ChannelSource::Unknown:
        break;
    }
    return "not known yet: choose a program on the DW-6000";
}

std::string ChannelSourceName(ChannelSource source) {
    switch (source) {
    case ChannelSource::Seen:
        return "seen";
    case ChannelSource::Chosen:
        return "chosen";
    case ChannelSource::Unknown:
        break;
    }
    return "unknown";
}

ChannelSource ChannelSourceNamed(const std::string& name) {
    if (name == "seen")
        return ChannelSource::Seen;
    if (name == "chosen")
        return ChannelSource::Chosen;
    return ChannelSource::Unknown;
}

// For example, status 0xC3 gives channel 3 (MIDI channel 4), and 0x93 gives none.
std::optional<int> ChannelOfProgramChange(uint8_t status) {
    if ((status & 0xF0) != 0xC0)
        return std::nullopt;
    return status & 0x0F;
}
