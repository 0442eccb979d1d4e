// Editing from the screen through a real window with both instruments on loopback
// devices: each edit reaches the synthesizer as its parameter change, the controller as
// its control change, and the label; a turn of the controller still echoes nothing.
#include "app/synth_link_fixture.h"
#include "controller/feedback_crossings.h"
#include "screen_edit/screen_edit.h"
#include "sim/dw6000_patch.h"
#include "synth/patch_pictures.h"
#include "widgets/mbadsr2.h"
#include "widgets/mbgrafsw.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWheelEvent>
#include <algorithm>
#include <chrono>
#include <thread>

#include <cstdlib>
#include <functional>

namespace {

constexpr int kCutoff = 6, kOsc1Wave = 31, kAssignMode = 0;
constexpr int kVcaAttack = 15, kVcaSlope = 18, kVcaSustain = 19, kVcfAttack = 9;

class ScreenEditTest : public SynthLinkTest {
protected:
    void SetUp() override {
        ConnectSynth();
        OpenOn();
        ASSERT_TRUE(ControllerGot(kParamCount)); // the start-up patch
        Forget();
    }

    void Forget() {
        Settle();
        midi.ClearSent("DW Out");
        midi.ClearSent("BCR Out");
    }

    QLabel& Label(int row) const { return *window->params[row].label; }
    int32_t Plain(int row) const { return window->params[row].PlainValue(); }

    // Sets a row on the screen and the synthesizer, as a turn of the controller would;
    // forgets what was sent.
    void Give(std::initializer_list<int> rows, int32_t plain) {
        for (const int row : rows) {
            window->Session().Apply(PatchChange::Row(row, plain), ChangeSource::Controller);
        }
        Forget();
    }

    void Wheel(int row, int delta, int times = 1) {
        for (int i = 0; i < times; ++i) {
            const QPointF at(3, 3);
            // Queued as the window system hands them over: a fast wheel is one run.
            QCoreApplication::postEvent(&Label(row),
                                        new QWheelEvent(at, Label(row).mapToGlobal(at), QPoint(),
                                                        QPoint(0, delta), Qt::NoButton,
                                                        Qt::NoModifier, Qt::NoScrollPhase, false));
        }
        Settle();
    }

    static void Mouse(QWidget& widget, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        const QPointF local(at);
        QMouseEvent event(type, local, widget.mapToGlobal(local),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(&widget, &event);
    }

    // A left-button drag on widget from `from` through each of `to`, released at the last.
    void Drag(QWidget& widget, QPoint from, std::initializer_list<QPoint> to) {
        Mouse(widget, QEvent::MouseButtonPress, from, Qt::LeftButton);
        for (const QPoint& p : to)
            Mouse(widget, QEvent::MouseMove, p, Qt::LeftButton);
        Mouse(widget, QEvent::MouseButtonRelease, *(to.end() - 1), Qt::NoButton);
        Settle();
    }

    void DoubleClick(int row) {
        // As the window system hands one over: press, release, double-click, release.
        Mouse(Label(row), QEvent::MouseButtonPress, {3, 3}, Qt::LeftButton);
        Mouse(Label(row), QEvent::MouseButtonRelease, {3, 3}, Qt::NoButton);
        Mouse(Label(row), QEvent::MouseButtonDblClick, {3, 3}, Qt::LeftButton);
        EXPECT_EQ(window->findChild<QWidget*>(QStringLiteral("ValueEditor")), nullptr);
        Mouse(Label(row), QEvent::MouseButtonRelease, {3, 3}, Qt::NoButton);
        Settle();
    }

    // Keys as a user types them into the widget with the focus: each character, then
    // Enter when asked.
    static void Type(QWidget& field, const char* text, bool enter) {
        for (const char* c = text; *c != '\0'; ++c) {
            const QChar typed = QChar::fromLatin1(*c);
            QKeyEvent key(QEvent::KeyPress, Qt::Key(typed.toUpper().unicode()), Qt::NoModifier,
                          QString(typed));
            QCoreApplication::sendEvent(&field, &key);
        }
        if (enter) {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QCoreApplication::sendEvent(&field, &key);
        }
    }

    // The parameter change the synthesizer must have got for the row as it stands: the
    // whole patch byte, with the partner's bits.
    Bytes ParamChange(int row) const {
        const CcParam& param = window->params[row];
        uint8_t byte = uint8_t(param.value);
        if (param.partner >= 0)
            byte |= uint8_t(window->params[param.partner].value);
        return {0xF0, 0x42, 0x30, 0x04, 0x41, uint8_t(param.dumpIndex), byte, 0xF7};
    }
    Bytes ControlChange(int row) const {
        return {0xB0, uint8_t(window->params[row].bcrController), uint8_t(Plain(row))};
    }

    // Each row's one parameter change and one control change, in row order, and the label
    // showing the value.
    void ExpectSentOnce(std::initializer_list<int> rows) {
        std::vector<Bytes> changes, controller;
        for (const int row : rows) {
            changes.push_back(ParamChange(row));
            controller.push_back(ControlChange(row));
        }
        EXPECT_EQ(SentTo("DW Out"), changes);
        EXPECT_EQ(SentTo("BCR Out"), controller);
        for (const int row : rows) {
            const CcParam& param = window->params[row];
            EXPECT_EQ(Label(row).text(), param.valueNames.isEmpty()
                                             ? QString::number(Plain(row))
                                             : param.valueNames.at(Plain(row)))
                << "row " << row;
        }
        EXPECT_EQ(synth.EditBuffer(), EditorsPatch());
    }

    // Where a graph draws marker k now.
    static QPoint Marker(const Tmbadsr2& graph, int k) {
        EnvValues values{};
        for (int index = 0; index < 8; ++index)
            values[index] = graph.GetValue(index);
        const EnvPoint p = EnvelopePoints(graph.width(), graph.height(), graph.Max(), values)[k];
        return {p.x, p.y};
    }

    // A dragged marker ends under the pointer, within one step of its values.
    static void ExpectMarkerAt(const Tmbadsr2& graph, int k, QPoint pointer) {
        const QPoint at = Marker(graph, k);
        EXPECT_LE(std::abs(at.x() - pointer.x()), (graph.width() - 1) / 4 / graph.Max() + 1);
        EXPECT_LE(std::abs(at.y() - pointer.y()), (graph.height() - 1) / graph.Max() + 1);
    }

    // The graph draws its rows as the patch display does, its peak and start where the
    // polarity (or, for the VCA envelope, nothing) puts them.
    void ExpectGraphShowsItsRows(const Tmbadsr2& graph) const {
        const bool vcf = &graph == window->VCFadsr;
        const int32_t start = vcf ? VcfStartLevel(window->params[kPolarityRow].value) : 0;
        const int first = vcf ? 9 : 15;
        const int indexes[] = {0, 2, 3, 4, 5, 6};
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(graph.GetValue(indexes[k]),
                      ShownEnvelopeValue(indexes[k], window->params[first + k].value))
                << "index " << indexes[k];
        EXPECT_EQ(graph.GetValue(7), start);
        EXPECT_EQ(graph.GetValue(1), 31 - start);
    }

    Dw6000Patch EditorsPatch() const {
        Dw6000Patch patch{};
        for (const CcParam& param : window->params)
            patch[param.dumpIndex] += uint8_t(param.value);
        return patch;
    }
};

TEST_F(ScreenEditTest, TheWheelStepsByOneWithinTheRangeAndAFastRunSendsItsLastValueOnce) {
    Give({kCutoff}, 10);
    Wheel(kCutoff, 120);
    EXPECT_EQ(Plain(kCutoff), 11);
    ExpectSentOnce({kCutoff});

    // Thirty notches at once: one change, the last value, to each instrument.
    Forget();
    Wheel(kCutoff, -120, 30);
    EXPECT_EQ(Plain(kCutoff), 0);
    ExpectSentOnce({kCutoff});

    // At the end of the range nothing moves and nothing is sent.
    Forget();
    Wheel(kCutoff, -120, 3);
    EXPECT_EQ(SentTo("DW Out"), std::vector<Bytes>{});
    EXPECT_EQ(SentTo("BCR Out"), std::vector<Bytes>{});
    Give({kCutoff}, 62);
    Wheel(kCutoff, 120, 5);
    EXPECT_EQ(Plain(kCutoff), 63);
    ExpectSentOnce({kCutoff});

    // A touchpad's half notches add up to steps.
    Forget();
    Wheel(kCutoff, -60, 3);
    EXPECT_EQ(Plain(kCutoff), 62);
    ExpectSentOnce({kCutoff});
}

TEST_F(ScreenEditTest, AVerticalDragOnALabelStepsOnceEveryFewPixels) {
    Give({kCutoff}, 20);
    const int step = TScreenEdit::kPixelsPerStep;
    Drag(Label(kCutoff), {5, 5}, {{5, 5 - step}, {6, 5 - 5 * step}, {6, 5 - 5 * step - 1}});
    EXPECT_EQ(Plain(kCutoff), 25);
    ExpectSentOnce({kCutoff});

    // Down past the bottom of the range: clamped, and a second drag starts where the
    // first one left the value.
    Forget();
    Drag(Label(kCutoff), {5, 5}, {{5, 5 + 100 * step}});
    EXPECT_EQ(Plain(kCutoff), 0);
    Drag(Label(kCutoff), {5, 5}, {{5, 5 - 2 * step}});
    EXPECT_EQ(Plain(kCutoff), 2);
}

TEST_F(ScreenEditTest, ADoubleClickTypesANumberOrPicksANameAndEscapeChangesNothing) {
    Give({kCutoff}, 5);
    DoubleClick(kCutoff);
    auto* number = window->findChild<QLineEdit*>(QStringLiteral("ValueField"));
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->text(), QStringLiteral("5"));
    EXPECT_EQ(number->placeholderText(), QStringLiteral("0 to 63"));
    EXPECT_EQ(number->accessibleName(), QStringLiteral("VCF Cutoff"));
    Type(*number, "47", true);
    Settle();
    EXPECT_EQ(Plain(kCutoff), 47);
    ExpectSentOnce({kCutoff});
    EXPECT_EQ(window->findChild<QLineEdit*>(QStringLiteral("ValueField")), nullptr);

    // Named rows offer the names of their range only: no "INHIBIT".
    Forget();
    DoubleClick(kAssignMode);
    auto* names = window->findChild<QComboBox*>(QStringLiteral("ValueField"));
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(names->count(), 3);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(names, &escape);
    Settle();
    EXPECT_EQ(window->findChild<QComboBox*>(QStringLiteral("ValueField")), nullptr);
    EXPECT_EQ(SentTo("DW Out"), std::vector<Bytes>{});
    EXPECT_EQ(SentTo("BCR Out"), std::vector<Bytes>{});

    // A waveform picked by name: its byte with the partner's bits, and its picture.
    Give({kOsc1Wave}, 0);
    DoubleClick(kOsc1Wave);
    names = window->findChild<QComboBox*>(QStringLiteral("ValueField"));
    ASSERT_NE(names, nullptr);
    ASSERT_EQ(names->count(), 8);
    EXPECT_EQ(names->itemText(3), QStringLiteral("Elec Piano"));
    names->hidePopup();
    names->setCurrentIndex(3);
    emit names->activated(3);
    Settle();
    EXPECT_EQ(Plain(kOsc1Wave), 3);
    EXPECT_EQ(window->gOsc1->State(), 3);
    ExpectSentOnce({kOsc1Wave});
}

// What is typed into a value label's editor, key by key: a number past the range sets
// its nearest end, never a number made of fewer of its digits; Enter on an empty field
// sets nothing and leaves it open over the range; a named row's list finds a name by its
// first letter and offers none past the range.
TEST_F(ScreenEditTest, ATypedNumberPastTheRangeSetsItsNearestEnd) {
    struct TypeCase {
        int row;
        const char* typed;
        int32_t from;
        int32_t to; // the value after it; `from` when nothing is set
        bool open;  // the editor still open after it
    };
    const TypeCase cases[] = {
        {kCutoff, "99", 5, 63, false},  {kCutoff, "64", 5, 63, false},
        {kCutoff, "-3", 5, 0, false},   {kCutoff, "007", 5, 7, false},
        {kCutoff, "", 5, 5, true},      {kAssignMode, "U", 0, 2, false},
        {kAssignMode, "I", 0, 0, true}, // no "INHIBIT"
    };
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " typed '" << c.typed << "'");
        Give({c.row}, c.from);
        DoubleClick(c.row);
        auto* field = window->findChild<QWidget*>(QStringLiteral("ValueField"));
        ASSERT_NE(field, nullptr);
        auto* names = qobject_cast<QComboBox*>(field);
        if (names != nullptr) {
            names->hidePopup();
            Type(*field, c.typed, false);
        } else {
            // The value shown is selected: the first key replaces it, and a Backspace
            // leaves the field empty.
            QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
            QCoreApplication::sendEvent(field, &backspace);
            Type(*field, c.typed, true);
        }
        Settle();
        EXPECT_EQ(Plain(c.row), c.to);
        if (c.to == c.from) {
            EXPECT_EQ(SentTo("DW Out"), std::vector<Bytes>{});
            EXPECT_EQ(SentTo("BCR Out"), std::vector<Bytes>{});
        } else {
            ExpectSentOnce({c.row});
        }
        field = window->findChild<QWidget*>(QStringLiteral("ValueField"));
        EXPECT_EQ(field != nullptr, c.open);
        if (auto* number = qobject_cast<QLineEdit*>(field)) {
            EXPECT_EQ(number->text(), QString());
            EXPECT_EQ(number->placeholderText(), QStringLiteral("0 to 63"));
        }
        if (field != nullptr) {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(field, &escape);
            Settle();
        }
    }
}

TEST_F(ScreenEditTest, AFocusedLabelTakesTheKeysAndItsEditorGivesTheFocusBack) {
    struct KeyCase {
        Qt::Key key;
        int32_t from, to;
    };
    const KeyCase cases[] = {
        {Qt::Key_Up, 10, 11},     {Qt::Key_Plus, 10, 11},   {Qt::Key_Down, 10, 9},
        {Qt::Key_Minus, 10, 9},   {Qt::Key_PageUp, 10, 14}, {Qt::Key_PageDown, 10, 6},
        {Qt::Key_PageUp, 61, 63}, {Qt::Key_PageDown, 2, 0}, {Qt::Key_Home, 10, 0},
        {Qt::Key_End, 10, 63},    {Qt::Key_Up, 63, 63},     {Qt::Key_Down, 0, 0},
    };
    QLabel& label = Label(kCutoff);
    EXPECT_EQ(label.focusPolicy(), Qt::StrongFocus);
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key << " from " << c.from);
        Give({kCutoff}, c.from);
        QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier);
        QCoreApplication::sendEvent(&label, &press);
        Settle();
        EXPECT_EQ(Plain(kCutoff), c.to);
        if (c.to == c.from) {
            EXPECT_EQ(SentTo("DW Out"), std::vector<Bytes>{});
            EXPECT_EQ(SentTo("BCR Out"), std::vector<Bytes>{});
        } else {
            ExpectSentOnce({kCutoff});
        }
    }

    // A key the window's shortcuts use edits nothing.
    Give({kCutoff}, 10);
    QKeyEvent ctrlUp(QEvent::KeyPress, Qt::Key_Up, Qt::ControlModifier);
    QCoreApplication::sendEvent(&label, &ctrlUp);
    Settle();
    EXPECT_EQ(Plain(kCutoff), 10);

    // Enter opens the number field with the focus; Escape closes it and the label has
    // the focus again, shown behind its text.
    window->activateWindow();
    QApplication::setActiveWindow(window.get());
    Settle();
    // The window comes up with the focus off the labels: no key edits a value unasked.
    EXPECT_EQ(qobject_cast<QLabel*>(QApplication::focusWidget()), nullptr);
    label.setFocus(Qt::TabFocusReason);
    Settle();
    ASSERT_TRUE(label.hasFocus());
    const QColor unfocused = Label(kOsc1Wave).palette().color(QPalette::Window);
    EXPECT_NE(label.palette().color(QPalette::Window), unfocused);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(&label, &enter);
    Settle();
    auto* number = window->findChild<QLineEdit*>(QStringLiteral("ValueField"));
    ASSERT_NE(number, nullptr);
    EXPECT_TRUE(number->hasFocus());
    EXPECT_EQ(label.palette().color(QPalette::Window), unfocused);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(number, &escape);
    Settle();
    EXPECT_TRUE(label.hasFocus());
    EXPECT_EQ(Plain(kCutoff), 10);
    EXPECT_EQ(SentTo("DW Out"), std::vector<Bytes>{});

    // Leaving the field sets what it holds, a number past the range as its nearest end;
    // opening its context menu leaves it open.
    QCoreApplication::sendEvent(&label, &enter);
    Settle();
    number = window->findChild<QLineEdit*>(QStringLiteral("ValueField"));
    ASSERT_NE(number, nullptr);
    Type(*number, "70", false);
    QFocusEvent menu(QEvent::FocusOut, Qt::PopupFocusReason); // its context menu
    QCoreApplication::sendEvent(number, &menu);
    Settle();
    ASSERT_EQ(window->findChild<QLineEdit*>(QStringLiteral("ValueField")), number);
    Label(kOsc1Wave).setFocus(Qt::MouseFocusReason);
    Settle();
    EXPECT_EQ(Plain(kCutoff), 63);
    ExpectSentOnce({kCutoff});
    EXPECT_EQ(window->findChild<QLineEdit*>(QStringLiteral("ValueField")), nullptr);
}

TEST_F(ScreenEditTest, DraggingAVcaMarkerEditsItsRowsAndTheGraphShowsWhatTheyHold) {
    Give({15, 16, 17, 18, 19, 20}, 16);
    Tmbadsr2& vca = *window->VCAadsr;
    // Marker 3, the sustain's start: right lengthens the slope, up raises the sustain.
    const QPoint p3 = Marker(vca, 3);
    Drag(vca, p3, {p3 + QPoint(5, -6), p3 + QPoint(11, -14)});
    ExpectMarkerAt(vca, 3, p3 + QPoint(11, -14));
    EXPECT_GT(Plain(kVcaSlope), 16);
    EXPECT_GT(Plain(kVcaSustain), 16);
    ExpectSentOnce({kVcaSlope, kVcaSustain});
    EXPECT_EQ(Plain(kVcaAttack), 16);
    ExpectGraphShowsItsRows(vca);

    // The peak dragged down and the start dragged up: the envelope the synthesizer has
    // comes back, and the attack (the peak's time) follows the pointer alone.
    Forget();
    const QPoint p1 = Marker(vca, 1);
    Drag(vca, p1, {p1 + QPoint(-22, 40)});
    EXPECT_LT(Plain(kVcaAttack), 16);
    EXPECT_LE(std::abs(Marker(vca, 1).x() - (p1.x() - 22)), 2);
    EXPECT_EQ(Marker(vca, 1).y(), p1.y());
    ExpectSentOnce({kVcaAttack});
    Forget();
    Drag(vca, Marker(vca, 0), {Marker(vca, 0) - QPoint(0, 30)});
    EXPECT_EQ(SentTo("DW Out"), std::vector<Bytes>{});
    ExpectGraphShowsItsRows(vca);

    // A time dragged past the graph's full scale ends at the row's shortest.
    Drag(vca, Marker(vca, 1), {{-200, Marker(vca, 1).y()}});
    EXPECT_EQ(Plain(kVcaAttack), 0);
    ExpectGraphShowsItsRows(vca);
}

// Under "Invert" the VCF envelope starts at the top and peaks at the bottom; a drag reads
// the times and levels as the rows draw them all the same.
TEST_F(ScreenEditTest, DraggingTheInvertedVcfEnvelopeEditsItsRowsAndKeepsItInverted) {
    Give({kPolarityRow}, 1);
    Give({9, 10, 11, 12, 13, 14}, 10);
    Tmbadsr2& vcf = *window->VCFadsr;
    ASSERT_EQ(vcf.GetValue(7), 31);
    const QPoint p1 = Marker(vcf, 1);
    Drag(vcf, p1, {p1 + QPoint(9, -30)});
    EXPECT_GT(Plain(kVcfAttack), 10);
    EXPECT_LE(std::abs(Marker(vcf, 1).x() - (p1.x() + 9)), 2);
    ExpectSentOnce({kVcfAttack});
    EXPECT_EQ(Marker(vcf, 1).y(), vcf.height() - 1);
    ExpectGraphShowsItsRows(vcf);

    // Marker 4, the release's start: left lengthens the release, down lowers the sustain.
    Forget();
    const QPoint p4 = Marker(vcf, 4);
    Drag(vcf, p4, {p4 + QPoint(-15, 20)});
    ExpectMarkerAt(vcf, 4, p4 + QPoint(-15, 20));
    EXPECT_LT(Plain(13), 10);
    EXPECT_GT(Plain(14), 10);
    ExpectSentOnce({13, 14});
    ExpectGraphShowsItsRows(vcf);
}

TEST_F(ScreenEditTest, AScreenEditEchoesToTheControllerAndATurnOfTheControllerDoesNot) {
    Wheel(kCutoff, 120);
    ASSERT_EQ(SentTo("BCR Out").size(), 1u);
    Forget();
    // A turn within a round trip of the screen's value may have crossed it, and is sent
    // back; one made later is the controller's own.
    std::this_thread::sleep_for(std::chrono::milliseconds(FeedbackCrossings::kRoundTripMs + 50));
    midi.Inject("BCR In", {0xB0, 37, 30});
    midi.WaitDelivered("BCR In");
    Settle();
    EXPECT_EQ(Plain(kCutoff), 30);
    EXPECT_EQ(SentTo("DW Out").size(), 1u);
    EXPECT_EQ(SentTo("BCR Out"), std::vector<Bytes>{});
}

TEST_F(ScreenEditTest, EveryValueLabelSaysWhatItEditsAndShowsItCanBeUsed) {
    for (int row = 0; row < kParamCount; ++row) {
        SCOPED_TRACE(testing::Message() << "row " << row);
        const QLabel& label = Label(row);
        const QString caption = QString::fromLatin1(kParamRows[row].caption);
        EXPECT_EQ(label.accessibleName(), caption);
        EXPECT_EQ(label.cursor().shape(), Qt::PointingHandCursor);
        EXPECT_TRUE(label.toolTip().startsWith(caption + ": ")) << label.toolTip().toStdString();
        const QString range =
            kParamRows[row].valueNames.empty()
                ? QStringLiteral("0 to %1").arg(kParamRows[row].maxValue)
                : QString::fromLatin1(kParamRows[row].valueNames[kParamRows[row].maxValue]);
        EXPECT_TRUE(label.toolTip().contains(range)) << label.toolTip().toStdString();
        EXPECT_FALSE(label.toolTip().contains(QStringLiteral("INHIBIT")));
    }
    EXPECT_FALSE(window->VCFadsr->accessibleName().isEmpty());
    EXPECT_FALSE(window->VCAadsr->accessibleName().isEmpty());
}

// What a screen reader reads of a row: a slider's value and value text, or the place and
// name of the item selected in a named row's combo box.
struct Read {
    QVariant value;
    QString text;
};

Read ReadThroughTheTree(QLabel& label) {
    QAccessibleInterface* row = QAccessible::queryAccessibleInterface(&label);
    if (row == nullptr)
        return {};
    if (row->valueInterface() != nullptr)
        return {row->valueInterface()->currentValue(), row->text(QAccessible::Value)};
    for (int index = 0; index < row->childCount(); ++index)
        if (row->child(index)->state().selected)
            return {index, row->child(index)->text(QAccessible::Name)};
    return {};
}

// As a screen reader meets the panel: every label named after its row, holding the
// simulated synthesizer's value; a row of numbers as a slider with the row's range, a
// named row as a combo box of its names with the one it holds selected.
TEST_F(ScreenEditTest, EveryValueLabelReadsTheSynthesizersValue) {
    const Dw6000Patch patch = synth.EditBuffer();
    int named = 0;
    for (int row = 0; row < kParamCount; ++row) {
        const Dw6000Field& field = Dw6000Fields()[static_cast<std::size_t>(row)];
        SCOPED_TRACE(field.name);
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(&Label(row));
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->text(QAccessible::Name), QString::fromLatin1(field.name));
        const Read shown = ReadThroughTheTree(Label(row));
        EXPECT_EQ(shown.value, QVariant(field.Code(patch[field.byte])));
        EXPECT_EQ(shown.text.toStdString(), field.Text(patch[field.byte]));
        if (window->params[row].valueNames.isEmpty()) {
            EXPECT_EQ(read->role(), QAccessible::Slider);
            ASSERT_NE(read->valueInterface(), nullptr);
            EXPECT_EQ(read->valueInterface()->minimumValue(), QVariant(0));
            EXPECT_EQ(read->valueInterface()->maximumValue(), QVariant(field.maxValue));
            continue;
        }
        ++named;
        EXPECT_EQ(read->role(), QAccessible::ComboBox);
        EXPECT_EQ(read->valueInterface(), nullptr) << "a number to read beside the name";
        EXPECT_EQ(read->text(QAccessible::Value).toStdString(), field.Text(patch[field.byte]));
        // Codes above the panel's largest are named too: a stored patch may hold one.
        ASSERT_EQ(read->childCount(), int(field.valueNames.size()));
        for (int index = 0; index < read->childCount(); ++index) {
            QAccessibleInterface* item = read->child(index);
            EXPECT_EQ(item->role(), QAccessible::ListItem);
            EXPECT_EQ(item->parent(), read);
            EXPECT_EQ(read->indexOfChild(item), index);
            EXPECT_EQ(item->text(QAccessible::Name), window->params[row].ValueText(index));
        }
    }
    EXPECT_EQ(named, 10);
}

// Whoever changes a value, the tree reads the new one; a value set through the tree is a
// screen edit, clamped to the range, that reaches both instruments.
TEST_F(ScreenEditTest, AValueChangedByAnySourceIsReadAndOneSetThroughTheTreeIsAnEdit) {
    struct Case {
        const char* source;
        int row;
        std::function<void()> change;
        int32_t plain;
        const char* text;
    };
    const Case cases[] = {
        {"the controller", kCutoff,
         [this] {
             midi.Inject("BCR In", {0xB0, 37, 45});
             midi.WaitDelivered("BCR In");
         },
         45, "45"},
        {"the mouse wheel, from Elec Piano", kOsc1Wave, [this] { Wheel(kOsc1Wave, 120); }, 5,
         "Saxophone"},
        {"a dump", kAssignMode,
         [this] {
             Dw6000Patch patch = synth.EditBuffer();
             patch[0] = uint8_t((patch[0] & 0x0F) | 0x20);
             FromSynth(Dump(patch));
         },
         2, "Unison"},
        {"a name pressed in the tree", kAssignMode,
         [this] {
             QAccessibleInterface* item =
                 QAccessible::queryAccessibleInterface(&Label(kAssignMode))->child(1);
             ASSERT_NE(item, nullptr);
             ASSERT_NE(item->actionInterface(), nullptr);
             item->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
         },
         1, "Poly 2"},
        {"the tree", kVcaAttack,
         [this] {
             QAccessibleValueInterface* slider =
                 QAccessible::queryAccessibleInterface(&Label(kVcaAttack))->valueInterface();
             ASSERT_NE(slider, nullptr);
             slider->setCurrentValue(40.0);
         },
         31, "31"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        Give({c.row}, c.plain - 1); // a value next to the one to come
        c.change();
        Settle();
        const Read read = ReadThroughTheTree(Label(c.row));
        EXPECT_EQ(read.value, QVariant(c.plain));
        EXPECT_EQ(read.text, c.text);
    }
    // The edit through the tree went the road of every screen edit; the controller's
    // control ends on it, among the dump's messages still on their way.
    EXPECT_EQ(synth.EditBuffer()[14] & 0x1F, 31);
    ASSERT_TRUE(ControllerGot(1));
    const std::vector<Bytes> sent = SentTo("BCR Out");
    const auto last = std::find_if(sent.rbegin(), sent.rend(),
                                   [](const Bytes& message) { return message[1] == 53; });
    ASSERT_NE(last, sent.rend());
    EXPECT_EQ(*last, (Bytes{0xB0, 53, 31}));
}

} // namespace
