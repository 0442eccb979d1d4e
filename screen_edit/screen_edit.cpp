#include "screen_edit/screen_edit.h"

#include "platform/shell/dialogs.h"
#include "screen_edit/envelope_edit.h"
#include "screen_edit/typed_value.h"
#include "screen_edit/value_label_accessible.h"
#include "session/patch_session.h"
#include "widgets/mbadsr2.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QMouseEvent>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

namespace {

constexpr int kWheelStep = 120; // one notch of a mouse wheel, in eighths of a degree
constexpr int kPageStep = 4;    // Page Up and Page Down, in steps

// Behind a value label while it has the keyboard's focus.
const QColor kFocusBackground(0, 112, 208);

// How far a key moves a row's value, or to where; nothing for a key that edits nothing.
std::optional<int32_t> ValueAfterKey(int key, int32_t value, int32_t maxValue) {
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Plus:
        return std::min(value + 1, maxValue);
    case Qt::Key_Down:
    case Qt::Key_Minus:
        return std::max(value - 1, 0);
    case Qt::Key_PageUp:
        return std::min(value + kPageStep, maxValue);
    case Qt::Key_PageDown:
        return std::max(value - kPageStep, 0);
    case Qt::Key_Home:
        return 0;
    case Qt::Key_End:
        return maxValue;
    default:
        return std::nullopt;
    }
}

void SetBackground(QLabel& label, const QColor& colour) {
    QPalette palette = label.palette();
    palette.setColor(QPalette::Window, colour);
    label.setPalette(palette);
}

QString RangeText(const CcParam& param) {
    if (param.valueNames.isEmpty())
        return QStringLiteral("0 to %1").arg(param.maxValue);
    return param.valueNames.mid(0, param.maxValue + 1).join(QStringLiteral(", "));
}

// A small editor over a value label: a list of the value names for a named row, a number
// field otherwise. A chosen name commits, and so does Enter or leaving the number field;
// Escape, or a click elsewhere while the list is open, leaves the value as it was. A
// number past the range sets its nearest end; Enter on an empty field sets nothing and
// keeps it open, showing the range. Closed from the keyboard, it gives the focus back to
// its label.
class ValueEditor : public QWidget {
public:
    ValueEditor(QLabel& label_, const CcParam& param, const QString& caption, int32_t current,
                Dialogs& dialogs, std::function<void(int32_t)> commit_)
        : QWidget(label_.parentWidget()), label(&label_), commit(std::move(commit_)) {
        setObjectName(QStringLiteral("ValueEditor"));
        QWidget* field = nullptr;
        if (param.valueNames.isEmpty()) {
            // A plain line, not a spin box: a spin box drops each key that would take its
            // text past the range, so 99 typed for a range up to 63 became 9.
            number = new QLineEdit(QString::number(current), this);
            number->setValidator(new QRegularExpressionValidator(
                QRegularExpression(QStringLiteral("\\s*[-+]?[0-9]*\\s*")), number));
            number->setPlaceholderText(RangeText(param));
            number->setFixedWidth(number->fontMetrics().horizontalAdvance(
                number->placeholderText() + QStringLiteral("00")));
            number->selectAll();
            maxValue = param.maxValue;
            ConnectGuarded(dialogs, number, &QLineEdit::returnPressed, this,
                           [this] { TakeNumber(true); });
            field = number;
        } else {
            auto* names = new QComboBox(this);
            names->addItems(param.valueNames.mid(0, param.maxValue + 1));
            names->setCurrentIndex(current);
            ConnectGuarded(dialogs, names, &QComboBox::activated, this,
                           [this](int index) { Finish(index); });
            field = names;
        }
        field->setObjectName(QStringLiteral("ValueField"));
        field->setAccessibleName(caption);
        field->installEventFilter(this);
        field->adjustSize();
        resize(field->size());
        move(label_.x(), label_.y());
        show();
        raise();
        field->setFocus(Qt::OtherFocusReason);
        if (auto* names = qobject_cast<QComboBox*>(field))
            QTimer::singleShot(0, names, &QComboBox::showPopup);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            Close();
            return true;
        }
        // Leaving the number field takes what it holds; its own context menu does not.
        if (event->type() == QEvent::FocusOut && watched == number &&
            static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
            TakeNumber(false);
            return QWidget::eventFilter(watched, event);
        }
        // A click or a tab elsewhere leaves the list; its own popup, or the window losing
        // the activation, does not.
        if (event->type() == QEvent::FocusOut && qobject_cast<QComboBox*>(watched) != nullptr) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason ||
                reason == Qt::BacktabFocusReason)
                Close();
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    // Enter, or the focus leaving the field. Enter on text that is no number clears it,
    // so that the range shows in its place; leaving with it changes nothing.
    void TakeNumber(bool enter) {
        if (done)
            return;
        if (const auto value = TypedValue(number->text().toStdString(), maxValue))
            Finish(*value);
        else if (enter)
            number->clear();
        else
            Close();
    }
    void Finish(int32_t value) {
        if (done)
            return;
        done = true;
        commit(value);
        Close();
    }
    void Close() {
        done = true;
        const bool hadFocus = isAncestorOf(QApplication::focusWidget());
        hide();
        if (hadFocus && label)
            label->setFocus(Qt::OtherFocusReason);
        deleteLater();
    }

    QPointer<QLabel> label;
    std::function<void(int32_t)> commit;
    QLineEdit* number = nullptr; // the number field, on a row without names
    int32_t maxValue = 0;
    bool done = false;
};

} // namespace

TScreenEdit::TScreenEdit(const Parts& parts_, Dialogs& dialogs_)
    : parts(parts_), dialogs(dialogs_) {
    pending.fill(kNone);
    for (int32_t row = 0; row < kParamCount; ++row) {
        const CcParam& param = parts.params[row];
        const QString caption = QString::fromLatin1(kParamRows[row].caption);
        QLabel& label = *param.label;
        label.setCursor(Qt::PointingHandCursor);
        label.setToolTip(QStringLiteral("%1: %2\nWheel or drag up and down to change it, "
                                        "double-click to set it.\nKeys: Up and Down, Page Up "
                                        "and Page Down, Home and End; Enter to set it")
                             .arg(caption, RangeText(param)));
        label.setFocusPolicy(Qt::StrongFocus);
        background[row] = label.palette().color(QPalette::Window);
        label.setAccessibleName(caption);
        label.setAccessibleDescription(RangeText(param));
        MakeValueLabelAccessible(label, param, [this, row](int32_t value) { Request(row, value); });
        label.installEventFilter(this);
    }
    // The window's first focus is on its pages' tabs, not on the first label taking keys:
    // no value is one key press away before the user chose it. Tab reaches the labels in
    // the order they were made, along the panel's rows.
    parts.firstFocus.setFocus(Qt::OtherFocusReason);
    parts.vcf.setAccessibleName(QStringLiteral("VCF envelope"));
    parts.vca.setAccessibleName(QStringLiteral("VCA envelope"));
    parts.vcf.OnChange = [this](QObject*) { GraphChanged(this->parts.vcf, true); };
    parts.vca.OnChange = [this](QObject*) { GraphChanged(this->parts.vca, false); };
}

TScreenEdit::~TScreenEdit() = default;

int32_t TScreenEdit::RowOf(const QObject* label) const {
    const auto& params = parts.params;
    const auto found = std::find_if(params.begin(), params.end(),
                                    [label](const CcParam& param) { return param.label == label; });
    return found == params.end() ? kNone : static_cast<int32_t>(found - params.begin());
}

int32_t TScreenEdit::Upcoming(int32_t row) const {
    return pending[row] != kNone ? pending[row] : parts.params[row].PlainValue();
}

void TScreenEdit::Request(int32_t row, int32_t value) {
    pending[row] = std::clamp(value, 0, parts.params[row].maxValue);
    if (flushQueued)
        return;
    flushQueued = true;
    QMetaObject::invokeMethod(this, Guarded(dialogs, [this] { Flush(); }), Qt::QueuedConnection);
}

void TScreenEdit::Flush() {
    flushQueued = false;
    // Taken out first: an edit that fails leaves none of its followers waiting for a
    // flush that is no longer queued.
    const auto edits = pending;
    pending.fill(kNone);
    for (int32_t row = 0; row < kParamCount; ++row)
        if (edits[row] != kNone)
            parts.session.Apply(PatchChange::Row(row, edits[row]), ChangeSource::Screen);
}

bool TScreenEdit::eventFilter(QObject* watched, QEvent* event) {
    const int32_t row = RowOf(watched);
    if (row == kNone)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Wheel:
        Wheel(row, static_cast<QWheelEvent*>(event)->angleDelta().y());
        return true;
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        // Screen coordinates: the label resizes with its text while it is dragged.
        drag = {row, qRound(mouse->globalPosition().y()), Upcoming(row)};
        return true;
    }
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (drag.row != row || !(mouse->buttons() & Qt::LeftButton))
            break;
        const int steps = (drag.startY - qRound(mouse->globalPosition().y())) / kPixelsPerStep;
        const int32_t target = std::clamp(drag.startValue + steps, 0, parts.params[row].maxValue);
        if (target != Upcoming(row))
            Request(row, target);
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            drag = {};
            // Opened once the double-click's button is up: a list opened before would
            // take that release as the choice of the name under the pointer.
            if (std::exchange(editorAsked, false))
                OpenEditor(row);
        }
        return true;
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            editorAsked = true;
        return true;
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier))
            break; // Ctrl+Z and the like belong to the window
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
            key->key() == Qt::Key_F2) {
            OpenEditor(row);
            return true;
        }
        const auto value = ValueAfterKey(key->key(), Upcoming(row), parts.params[row].maxValue);
        if (!value)
            break;
        if (*value != Upcoming(row))
            Request(row, *value);
        return true;
    }
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        SetBackground(*static_cast<QLabel*>(watched),
                      event->type() == QEvent::FocusIn ? kFocusBackground : background[row]);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void TScreenEdit::Wheel(int32_t row, int angleDelta) {
    // A touchpad sends a notch in several smaller parts.
    wheelRest[row] += angleDelta;
    const int steps = wheelRest[row] / kWheelStep;
    wheelRest[row] -= steps * kWheelStep;
    if (steps != 0)
        Request(row, Upcoming(row) + steps);
}

void TScreenEdit::OpenEditor(int32_t row) {
    if (editor)
        editor->deleteLater();
    const CcParam& param = parts.params[row];
    editor = new ValueEditor(*param.label, param, QString::fromLatin1(kParamRows[row].caption),
                             Upcoming(row), dialogs,
                             [this, row](int32_t value) { Request(row, value); });
}

void TScreenEdit::GraphChanged(Tmbadsr2& graph, bool vcf) {
    std::array<int, 8> values{};
    for (int index = 0; index < 8; ++index)
        values[index] = graph.GetValue(index);
    const EnvelopeRowValues dragged = RowsFromGraph(values);
    const auto rows = EnvelopeRows(vcf ? EnvelopeGraph::Vcf : EnvelopeGraph::Vca);
    for (std::size_t k = 0; k < rows.size(); ++k)
        if (dragged[k] != Upcoming(rows[k]))
            Request(rows[k], dragged[k]);
    ShowEnvelope(graph, vcf);
}

// The graph shows what its rows will hold: a marker dragged past the rows' range, or a
// level no row drives (the peak, the start and end), goes back to where the rows put it.
void TScreenEdit::ShowEnvelope(Tmbadsr2& graph, bool vcf) {
    const auto rows = EnvelopeRows(vcf ? EnvelopeGraph::Vcf : EnvelopeGraph::Vca);
    EnvelopeRowValues values{};
    for (std::size_t k = 0; k < rows.size(); ++k)
        values[k] = Upcoming(rows[k]);
    const int32_t start = vcf ? VcfStartLevel(parts.params[kPolarityRow].value) : 0;
    const std::array<int, 8> shown = DrawnEnvelope(values, start);
    for (int index = 0; index < 8; ++index)
        graph.SetValue(shown[index], index);
}
