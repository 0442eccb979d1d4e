#pragma once
// The synthesizer's MIDI channel on the "Midi" page: a spin box (1-16) beside the
// synthesizer's output list and, below it, where the channel comes from: seen in a program
// change the DW-6000 sent, chosen by the user, or not known yet. The channel, where it
// comes from and the SysEx form the synthesizer takes are kept in the settings file. The
// channel itself is the synthesizer link's; this is its face.
#include "synth/synth_address.h"

#include <QObject>

class Dialogs;
class IniFile;
class QLabel;
class QSpinBox;
class QWidget;
class SynthLink;

class TSynthChannel : public QObject {
    Q_OBJECT
public:
    // Puts its controls on the page's panel.
    TSynthChannel(QWidget& panel, Dialogs& dialogs, QObject* parent);

    // What the settings file keeps, to the spin box, the note and the link; a file without
    // the channel, or with a number outside 1-16, gives channel 1, not known yet. The link
    // tells it the SysEx forms it learns, to be kept.
    void Restore(IniFile& ini, SynthLink& link);

    // The synthesizer sent a program change on channel (0-15): the channel is seen. Only
    // the channel changes; the caller asks for the new program's patch.
    void Seen(int channel);

    // Channel as a user counts it, 1-16, chosen: to the link, the spin box and the settings
    // file; a backup or write in progress is cancelled, and the patch is asked for on it.
    void Use(int userChannel);

    // A search found the SysEx form the synthesizer answers.
    void KeepForm(SysexForm form);

    // Seen or chosen: program changes on it reach the synthesizer, as far as the editor
    // can know.
    bool Confirmed() const { return source != ChannelSource::Unknown; }
    ChannelSource Source() const { return source; }

    QSpinBox* seChannel = nullptr;
    QLabel* lChannelSource = nullptr;

private:
    void Set(int channel, ChannelSource source);

    IniFile* ini = nullptr;
    SynthLink* link = nullptr;
    ChannelSource source = ChannelSource::Unknown;
};
