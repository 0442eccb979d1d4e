#include "history/history_controls.h"

#include "controller/controller_input_match.h"
#include "controller/setup_file_send.h"
#include "midi/midi_output.h"
#include "platform/shell/dialogs.h"
#include "widgets/controller_face.h"
#include "widgets/face_key_click.h"
#include "widgets/panel_geometry.h"

#include <QKeySequence>
#include <QLabel>
#include <QMouseEvent>
#include <QShortcut>

#include <array>

namespace {

// The captions sit under the lower button row's columns 5 to 7, on the line of
// "Randomise" (column 8).
constexpr int kUndoColumn = 4;
constexpr int kRedoColumn = 5;
constexpr int kCompareColumn = 6;
constexpr int kCaptionTop = 244;

int ColumnCentre(int column) {
    return static_cast<int>(PanelColumnCentre(column));
}

const QString kUndoTip = QStringLiteral("Undo the last change of the patch (Ctrl+Z)");
const QString kUndoPanelTip =
    QStringLiteral("Undo the change made on the DW-6000's panel (Ctrl+Z)");
const QString kPanelChange = QStringLiteral("takes back the change made on the DW-6000's panel");

const QString kCompareTip =
    QStringLiteral("Compare with the patch last fetched from the DW-6000 or auditioned (Ctrl+B)");
const QString kComparingTip = QStringLiteral(
    "Comparing: the DW-6000 plays the reference patch; click or press Ctrl+B to go back to "
    "your edit");

} // namespace

THistoryControls::THistoryControls(const Parts& parts_, PatchSession& session_,
                                   Dialogs& dialogs_)
    : QObject(&parts_.window), parts(parts_), session(session_), dialogs(dialogs_) {
    lUndo = NewCaption("lUndo", QStringLiteral("Undo"), kUndoColumn);
    lUndo->setToolTip(kUndoTip);
    lRedo = NewCaption("lRedo", QStringLiteral("Redo"), kRedoColumn);
    lRedo->setToolTip(QStringLiteral("Redo the change undone last (Ctrl+Shift+Z or Ctrl+Y)"));
    lCompare = NewCaption("lCompare", QStringLiteral("Compare"), kCompareColumn);
    lCompare->setToolTip(kCompareTip);
    // The keys drawn above the captions act as the captions do.
    const std::array<std::pair<int, std::function<void()>>, 3> drawnKeys{{
        {kUndoColumn, [this] { Undo(); }},
        {kRedoColumn, [this] { Redo(); }},
        {kCompareColumn, [this] { ToggleCompare(); }},
    }};
    for (const auto& [column, action] : drawnKeys)
        new TFaceKeyClick(parts.face, kLowerButtonRow, column, Guarded(dialogs, action));

    const std::array<std::pair<QKeySequence, std::function<void()>>, 4> keys{{
        {QKeySequence(Qt::CTRL | Qt::Key_Z), [this] { Undo(); }},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), [this] { Redo(); }},
        {QKeySequence(Qt::CTRL | Qt::Key_Y), [this] { Redo(); }},
        {QKeySequence(Qt::CTRL | Qt::Key_B), [this] { ToggleCompare(); }},
    }};
    for (const auto& [key, action] : keys) {
        auto* shortcut = new QShortcut(key, &parts.window);
        ConnectGuarded(dialogs, shortcut, &QShortcut::activated, this, action);
    }
}

QLabel* THistoryControls::NewCaption(const char* name, const QString& text, int column) {
    // Drawn as "Randomise" is: its face and colours.
    auto* label = new QLabel(text, &parts.face);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setFont(parts.style.font());
    label->setPalette(parts.style.palette());
    label->setAutoFillBackground(true);
    label->setAccessibleName(text);
    label->adjustSize();
    label->move(ColumnCentre(column) - label->width() / 2, kCaptionTop);
    label->installEventFilter(this);
    return label;
}

// A left button released over a caption is its click, as for "Randomise".
bool THistoryControls::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::MouseButtonRelease)
        return QObject::eventFilter(watched, event);
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const auto* label = static_cast<QLabel*>(watched);
    if (mouse->button() != Qt::LeftButton || !label->rect().contains(mouse->position().toPoint()))
        return QObject::eventFilter(watched, event);
    Guarded(dialogs, [this, label] {
        if (label == lUndo)
            Undo();
        else if (label == lRedo)
            Redo();
        else
            ToggleCompare();
    })();
    return true;
}

void THistoryControls::HistoryChanged() {
    ShowComparing();
    ShowUndoSource();
}

void THistoryControls::ShowUndoSource() {
    // Called after every edit: the caption is touched only when what it undoes changes.
    const bool panel = Model().UndoSource() == PatchSource::Panel;
    if (panel == captionPanel)
        return;
    lUndo->setToolTip(panel ? kUndoPanelTip : kUndoTip);
    lUndo->setAccessibleDescription(panel ? kPanelChange : QString());
    captionPanel = panel;
}

void THistoryControls::Undo() {
    session.Undo();
}

void THistoryControls::Redo() {
    session.Redo();
}

void THistoryControls::SetComparing(bool on) {
    // The controller's button latched on the press: it shows what was asked for.
    buttonLit = on;
    session.SetComparing(on);
}

void THistoryControls::ToggleCompare() {
    session.SetComparing(!Model().Comparing());
}

void THistoryControls::ShowComparing() {
    const bool comparing = Model().Comparing();
    // Called after every edit: the caption is touched only when the state changes.
    if (comparing != captionComparing) {
        QPalette palette = parts.style.palette();
        if (comparing) {
            palette.setColor(QPalette::Window, QColor(192, 0, 0));
            palette.setColor(QPalette::WindowText, Qt::white);
        }
        lCompare->setPalette(palette);
        lCompare->setToolTip(comparing ? kComparingTip : kCompareTip);
        lCompare->setAccessibleDescription(comparing ? QStringLiteral("comparing") : QString());
        captionComparing = comparing;
    }
    // On the picture the key is lit as the set-up file's latching key is while comparing;
    // the undo and redo keys are momentary and dark between presses.
    parts.face.ShowButton(kLowerButtonRow, kCompareColumn, comparing);
    // The controller takes its set-up file undisturbed; the send's end lights the button.
    if (buttonLit != comparing && parts.controllerOut.PortState() != mosClosed &&
        !parts.setupSend.Running()) {
        parts.controllerOut.PutShort(0xB0, kCompareController, comparing ? kButtonOnValue : 0);
        buttonLit = comparing;
    }
}

void THistoryControls::ControllerProgrammed() {
    buttonLit = false;
    ShowComparing();
}
