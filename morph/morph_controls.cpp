#include "morph/morph_controls.h"

#include "controller/controller_input_match.h"
#include "controller/setup_file_send.h"
#include "library/patch_library.h"
#include "midi/midi_output.h"
#include "platform/shell/dialogs.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QSlider>

namespace {

// Between the second oscillator's picture and the VCF caption, in the page's 199 pixels.
constexpr int kLeft = 6;
constexpr int kWidth = 180;
constexpr int kTop = 278;

QLabel* NewEndLabel(QWidget& page, const char* name, const QString& accessible, int top) {
    auto* label = new QLabel(&page);
    label->setObjectName(QString::fromLatin1(name));
    label->setAccessibleName(accessible);
    label->setGeometry(kLeft, top, kWidth, 16);
    // The page's white text does not reach a label under the tab control's style sheet. The
    // rule names the label, so that its tooltip keeps the platform's colours.
    label->setStyleSheet(QStringLiteral("#%1 { color: white; }").arg(label->objectName()));
    return label;
}

// What a label names, cut at its end where the label is too narrow for it, whole in its
// tip and its description; cut again at each size the window gives the label.
class EndName : public QObject {
public:
    explicit EndName(QLabel& label_) : QObject(&label_), label(label_) {
        label.installEventFilter(this);
    }

    static void Show(QLabel& label, const QString& text) {
        EndName* name = label.findChild<EndName*>(QString(), Qt::FindDirectChildrenOnly);
        if (name == nullptr)
            name = new EndName(label);
        name->whole = text;
        label.setToolTip(text);
        label.setAccessibleDescription(text);
        name->Fit();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize || event->type() == QEvent::FontChange)
            Fit();
        return QObject::eventFilter(watched, event);
    }

private:
    void Fit() {
        label.setText(
            label.fontMetrics().elidedText(whole, Qt::ElideRight, label.contentsRect().width()));
    }

    QLabel& label;
    QString whole;
};

} // namespace

TMorphControls::TMorphControls(const Parts& parts, Dialogs& dialogs)
    : QObject(&parts.editPage), session(parts.session), controllerOut(parts.controllerOut),
      setupSend(parts.setupSend),
      morph(parts.session, parts.link, SteadyNowUs, [this](int64_t delayUs) {
          stepTimer.start(static_cast<int>((delayUs + 999) / 1000));
      }) {
    QWidget& page = parts.editPage;
    lMorphA = NewEndLabel(page, "lMorphA", QStringLiteral("Morph end A"), kTop);
    sMorph = new QSlider(Qt::Horizontal, &page);
    sMorph->setObjectName(QStringLiteral("sMorph"));
    sMorph->setAccessibleName(QStringLiteral("Morph from A to B"));
    sMorph->setGeometry(kLeft, kTop + 17, kWidth, 18);
    sMorph->setRange(0, kMorphLast);
    sMorph->setPageStep(8);
    sMorph->setFocusPolicy(Qt::StrongFocus);
    lMorphB = NewEndLabel(page, "lMorphB", QStringLiteral("Morph end B"), kTop + 36);
    auto newButton = [&](const char* name, const QString& text, const QString& accessible,
                         int left) {
        auto* button = new QPushButton(text, &page);
        button->setObjectName(QString::fromLatin1(name));
        button->setAccessibleName(accessible);
        button->setGeometry(left, kTop + 54, 88, 22);
        return button;
    };
    bMorphKeep = newButton("bMorphKeep", QStringLiteral("Keep"),
                           QStringLiteral("Keep the blend as the edit"), kLeft);
    bMorphLeave = newButton("bMorphLeave", QStringLiteral("Leave"),
                            QStringLiteral("Leave the morph, back to A"), kLeft + 92);

    stepTimer.setSingleShot(true);
    stepTimer.setTimerType(Qt::PreciseTimer);
    ConnectGuarded(dialogs, &stepTimer, &QTimer::timeout, this, [this] { morph.StepDue(); });
    ConnectGuarded(dialogs, sMorph, &QSlider::valueChanged, this,
                   [this](int position) { Moved(position); });
    ConnectGuarded(dialogs, bMorphKeep, &QPushButton::clicked, this, [this] { Keep(); });
    ConnectGuarded(dialogs, bMorphLeave, &QPushButton::clicked, this, [this] { Leave(); });
    ConnectGuarded(
        dialogs, &parts.library, &TPatchLibrary::MorphTargetMarked, this,
        [this](const PatchBytes& patch, const QString& name) { SetTarget(patch, name); });
    ShowEnds();
}

void TMorphControls::Turned(int value) {
    sMorph->setValue(value);
}

void TMorphControls::SetTarget(const PatchBytes& patch, const QString& name) {
    // Choosing the patch in the library auditioned it: the edit the travel starts from
    // is the one before.
    if (session.History().Edited() == RowBitsOf(patch) && session.History().UndoCount() > 0 &&
        !session.Morphed())
        session.Undo();
    targetName = name;
    morph.SetTarget(patch);
    BackAtA();
}

void TMorphControls::Moved(int position) {
    // Taking Compare's reference may end a comparison, which the history tells.
    const QScopedValueRollback moving(inMove, true);
    // Compare's reference as end B, as it is when the travel starts.
    if (targetName.isEmpty() && !session.Morphed()) {
        const std::optional<PatchBytes>& reference = session.History().Reference();
        if (reference && (!morph.HasTarget() || morph.B() != RowBitsOf(*reference)))
            morph.SetTarget(RowBitsOf(*reference));
    }
    morph.Move(position);
    ShowEnds();
}

void TMorphControls::Keep() {
    morph.Keep();
    BackAtA();
}

void TMorphControls::Leave() {
    morph.Leave();
    BackAtA();
}

void TMorphControls::HistoryChanged() {
    if (!inMove && !session.Morphed() && sMorph->value() != 0)
        BackAtA();
    else
        ShowEnds();
}

void TMorphControls::BackAtA() {
    stepTimer.stop();
    if (sMorph->value() == 0) {
        ShowEnds();
        return;
    }
    const QSignalBlocker quiet(sMorph);
    sMorph->setValue(0);
    // The controller takes its set-up file undisturbed; the file starts the encoder at 0.
    if (controllerOut.PortState() != mosClosed && !setupSend.Running())
        controllerOut.PutShort(0xB0, kMorphController, 0);
    ShowEnds();
}

void TMorphControls::ShowEnds() {
    lMorphA->setText(QStringLiteral("A: your edit"));
    // Without a marked patch, the next move takes Compare's reference, once there is one.
    EndName::Show(*lMorphB, !targetName.isEmpty() ? QStringLiteral("B: ") + targetName
                            : session.History().Reference()
                                ? QStringLiteral("B: Compare reference")
                                : QStringLiteral("B: none (mark one in Lib)"));
    const bool travelling = session.Morphed();
    bMorphKeep->setEnabled(travelling);
    bMorphLeave->setEnabled(travelling);
}
