#pragma once
// Editing from the screen: the value labels over the panel picture take the mouse wheel,
// a vertical drag, a double-click and, once focused, the arrow, page, Home, End and Enter
// keys; the markers of both envelope graphs drag their rows. Every edit goes through the
// patch session's road, to the synthesizer, the controller's ring, the screen and the
// history (a wheel run or a drag on one row is one step: the history merges moves of a
// row that follow each other closely).
//
// Edits are gathered, one pending value a row, and handed on once the events already
// waiting have been handled: a fast wheel or drag costs one parameter change a row and
// never leaves the instruments behind what the screen shows.
#include "synth/cc_param.h"
#include "synth/param_rows.h"

#include <QColor>
#include <QObject>
#include <QPointer>

#include <array>
#include <cstdint>

class Dialogs;
class QLabel;
class QWidget;
class PatchSession;
class Tmbadsr2;

class TScreenEdit : public QObject {
public:
    // What it edits: the value labels of the parameter table (filled already), both
    // envelope graphs, and the session its edits go to. firstFocus takes the window's
    // first focus.
    struct Parts {
        const ParamTable& params;
        QWidget& firstFocus;
        Tmbadsr2& vcf;
        Tmbadsr2& vca;
        PatchSession& session;
    };

    TScreenEdit(const Parts& parts, Dialogs& dialogs);
    ~TScreenEdit() override;

    // A new plain value for a row, clamped to its range; reaches the instruments once the
    // waiting events have been handled.
    void Request(int32_t row, int32_t value);
    // The value a row shows next: the pending one, else the table's.
    int32_t Upcoming(int32_t row) const;

    // Vertical pixels of a drag on a value label for one step.
    static constexpr int kPixelsPerStep = 4;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct LabelDrag {
        int32_t row = -1;
        int startY = 0;
        int32_t startValue = 0;
    };

    int32_t RowOf(const QObject* label) const;
    void Wheel(int32_t row, int angleDelta);
    void OpenEditor(int32_t row);
    void GraphChanged(Tmbadsr2& graph, bool vcf);
    void ShowEnvelope(Tmbadsr2& graph, bool vcf);
    void Flush();

    Parts parts;
    Dialogs& dialogs;
    static constexpr int32_t kNone = -1;
    std::array<int32_t, kParamCount> pending{};
    bool flushQueued = false;
    std::array<int, kParamCount> wheelRest{};   // eighths of a degree short of a step
    std::array<QColor, kParamCount> background; // behind each label while unfocused
    LabelDrag drag;
    bool editorAsked = false; // a double-click waits for its button to come up
    QPointer<QWidget> editor;
};
