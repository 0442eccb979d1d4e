#pragma once
// The window's side of following the synthesizer's panel: the steady timer that asks for
// the edit buffer while nothing else goes to the synthesizer, and the check box on the
// "Midi" page that turns it off, kept in the settings file.
#include "synth/panel_follow.h"

#include <QObject>
#include <QTimer>

#include <functional>

class Dialogs;
class IniFile;
class QCheckBox;
class QWidget;
class TSynthPort;

class TPanelFollow : public QObject {
public:
    // heard: whether the synthesizer's answers can reach the window (its input open).
    TPanelFollow(QWidget& panel, TSynthPort& synth, std::function<bool()> heard, Dialogs& dialogs,
                 QObject* parent);

    // On as the settings file keeps it; a file without it follows the panel.
    void Restore(IniFile& ini);
    // A dump has come for the window: whether it answers a poll, so tells a change made
    // on the synthesizer's panel.
    bool AnswersPoll();

    QCheckBox* cbFollowPanel = nullptr;

private:
    void Use(bool on);
    void Tick();

    TSynthPort& synth;
    std::function<bool()> heard;
    IniFile* ini = nullptr;
    PanelFollow follow;
    QTimer timer;
};
