#pragma once
// The window's side of the edit history: it tells the model of every change of the patch,
// and carries out undo, redo and compare on the rows, the screen and both instruments.
// Reached by the "Undo", "Redo" and "Compare" captions on the panel, by Ctrl+Z,
// Ctrl+Shift+Z / Ctrl+Y and Ctrl+B, and by the controller's three buttons beside
// "Randomise".
#include "history/edit_history.h"

#include <QObject>

#include <cstdint>
#include <functional>

class Dialogs;
class QLabel;
class TfMidi;

class THistoryControls : public QObject {
public:
    // Milliseconds of a steady clock; tests give their own.
    using Clock = std::function<int64_t()>;

    THistoryControls(TfMidi& window, Dialogs& dialogs, Clock clock = {});

    // The two ways a change reaches the history, whoever made it. Both are called after
    // the rows hold the change. One row edited: the controller, the screen.
    void RowEdited(int row);
    // A whole patch now in the rows: a random one, one fetched from the synthesizer, one
    // auditioned from the library.
    void PatchArrived(PatchSource source);

    void Undo();
    void Redo();
    void SetComparing(bool on);
    void ToggleCompare();
    // A set-up file has programmed the controller, its buttons dark: the compare button
    // is lit again while comparing.
    void ControllerProgrammed();

    const EditHistory& Model() const { return model; }

    QLabel* lUndo = nullptr;
    QLabel* lRedo = nullptr;
    QLabel* lCompare = nullptr;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Puts patch on the synthesizer, the rows and the screen, and the controller.
    void Show(const PatchBytes& patch);
    // The compare caption and the controller's compare button follow the model.
    void ShowComparing();
    QLabel* NewCaption(const char* name, const QString& text, int column);

    TfMidi& window;
    Dialogs& dialogs;
    Clock clock;
    EditHistory model;
    bool buttonLit = false;        // what the controller's compare button shows
    bool captionComparing = false; // what the "Compare" caption shows
};
