#pragma once
// The synthesizer's MIDI channel on the "Midi" page: a spin box (1-16) beside the
// synthesizer's output list, kept in the settings file, and a note with a button when
// the synthesizer answers on another channel than the one chosen. The channel itself is
// the synthesizer link's; this is its face.
#include <QObject>

class Dialogs;
class IniFile;
class QLabel;
class QPushButton;
class QSpinBox;
class QWidget;
class SynthLink;

class TSynthChannel : public QObject {
    Q_OBJECT
public:
    // Puts its controls on the page's panel.
    TSynthChannel(QWidget& panel, Dialogs& dialogs, QObject* parent);

    // The channel the settings file keeps, to the spin box and the link; a file without
    // it, or with a number outside 1-16, gives channel 1.
    void Restore(IniFile& ini, SynthLink& link);

    // A dump came on channel (0-15), not the link's: says so, with a button to use it.
    void HeardOn(int channel);

    // Channel as a user counts it, 1-16: to the link, the spin box and the settings file;
    // a backup or write in progress is cancelled, and the patch is asked for on it.
    void Use(int userChannel);

    QSpinBox* seChannel = nullptr;
    QLabel* lChannelNote = nullptr;
    QPushButton* bUseChannel = nullptr;

private:
    void ShowNote(bool shown);

    IniFile* ini = nullptr;
    SynthLink* link = nullptr;
    int heard = -1; // the channel last heard, 0-15, while the note shows it
};
