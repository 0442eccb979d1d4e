#pragma once
// The window's side of browsing the library from the controller: the buttons' steps,
// keep and leave, and, while browsing, the patch's name and its bank in large type over
// the panel, to be read from the synthesizer's seat. The steps go through the session's
// road, paced by one single-shot timer.
#include "session/patch_browse.h"
#include "session/patch_session.h"

#include <QObject>
#include <QTimer>

class Dialogs;
class QFrame;
class QLabel;
class QWidget;
class SynthLink;
class TPatchLibrary;

class TBrowseControls : public QObject, public PatchSession::HistoryOutlet {
public:
    struct Parts {
        QWidget& face; // the panel picture, which the names are shown over
        PatchSession& session;
        const SynthLink& link;
        TPatchLibrary& library; // its list, in the order it shows, is what is browsed
    };

    TBrowseControls(const Parts& parts, Dialogs& dialogs);

    // The patch after (+1) or before (-1) the one chosen in the list.
    void Step(int direction);
    void Keep();
    void Leave();
    // Browsing ended elsewhere (an edit, an undo) hides the names.
    void HistoryChanged() override;

    QFrame* pnBrowse = nullptr; // over the panel while browsing, holding the two below
    QLabel* lBrowseName = nullptr;
    QLabel* lBrowseBank = nullptr;

private:
    void Show(bool shown);

    PatchSession& session;
    TPatchLibrary& library;
    QTimer stepTimer;
    PatchBrowse browse;
};
