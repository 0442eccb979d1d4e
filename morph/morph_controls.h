#pragma once
// The window's side of the travel between two patches: on the "Edit" page a slider from
// end A (the edit being made) to end B, both ends named, "Keep" and "Leave"; the
// controller's travel encoder moves the same slider. End B is the patch last marked
// "Morph Target" on the "Lib" page, or else Compare's reference. The steps go through the
// session's road, paced by one single-shot timer.
#include "session/patch_morph.h"
#include "session/patch_session.h"

#include <QObject>
#include <QString>
#include <QTimer>

class Dialogs;
class QLabel;
class QPushButton;
class QSlider;
class QWidget;
class SynthLink;
class TMidiOutput;
class TPatchLibrary;
class TSetupFileSend;

class TMorphControls : public QObject, public PatchSession::HistoryOutlet {
public:
    struct Parts {
        QWidget& editPage;
        PatchSession& session;
        const SynthLink& link;
        TPatchLibrary& library; // its "Morph Target" marks end B
        // The travel encoder is told when the travel is back at A.
        TMidiOutput& controllerOut;
        const TSetupFileSend& setupSend;
    };

    TMorphControls(const Parts& parts, Dialogs& dialogs);

    // The controller's travel encoder turned to value (0-127).
    void Turned(int value);
    // End B: a patch of the library, by its name.
    void SetTarget(const PatchBytes& patch, const QString& name);
    void Keep();
    void Leave();
    // A travel left or kept elsewhere (an undo, an edit) brings the slider back to A; a
    // reference come (a fetch, an audition) names end B.
    void HistoryChanged() override;

    QLabel* lMorphA = nullptr;
    QLabel* lMorphB = nullptr;
    QSlider* sMorph = nullptr;
    QPushButton* bMorphKeep = nullptr;
    QPushButton* bMorphLeave = nullptr;

private:
    void Moved(int position);
    // The slider and the travel encoder back at A, without a step: the travel was kept or
    // left.
    void BackAtA();
    void ShowEnds();

    PatchSession& session;
    TMidiOutput& controllerOut;
    const TSetupFileSend& setupSend;
    QTimer stepTimer;
    PatchMorph morph;
    QString targetName; // empty: end B is Compare's reference
    bool inMove = false;
};
