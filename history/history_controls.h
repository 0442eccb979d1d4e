#pragma once
// The window's side of the edit history: it tells the model of every change of the patch,
// and carries out undo, redo and compare on the rows, the screen and both instruments.
// Reached by the "Undo", "Redo" and "Compare" captions on the panel and the keys drawn
// above them, by Ctrl+Z,
// Ctrl+Shift+Z / Ctrl+Y and Ctrl+B, and by the controller's three buttons beside
// "Randomise".
#include "session/patch_session.h"

#include <QObject>

class Dialogs;
class QLabel;
class QWidget;
class TControllerFace;
class TMidiOutput;
class TSetupFileSend;

class THistoryControls : public QObject, public PatchSession::HistoryOutlet {
public:
    // The history is the session's; the captions go on the panel picture, styled as
    // style is, the shortcuts on window, and the compare light to the controller.
    struct Parts {
        QWidget& window;
        TControllerFace& face;
        const QLabel& style;
        TMidiOutput& controllerOut;
        const TSetupFileSend& setupSend;
    };

    THistoryControls(const Parts& parts, PatchSession& session, Dialogs& dialogs);

    // The session has recorded a change or moved within the history.
    void HistoryChanged() override;

    void Undo();
    void Redo();
    void SetComparing(bool on);
    void ToggleCompare();
    // A set-up file has programmed the controller, its buttons dark: the compare button
    // is lit again while comparing.
    void ControllerProgrammed();

    const EditHistory& Model() const { return session.History(); }

    QLabel* lUndo = nullptr;
    QLabel* lRedo = nullptr;
    QLabel* lCompare = nullptr;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The compare caption and the controller's compare button follow the model.
    void ShowComparing();
    // The undo caption says when it would take back a change made on the synthesizer.
    void ShowUndoSource();
    QLabel* NewCaption(const char* name, const QString& text, int column);

    Parts parts;
    PatchSession& session;
    Dialogs& dialogs;
    bool buttonLit = false;        // what the controller's compare button shows
    bool captionComparing = false; // what the "Compare" caption shows
    bool captionPanel = false;     // the "Undo" caption tells a change made on the panel
};
