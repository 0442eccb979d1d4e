// The window at its smallest size, its design size and its largest on a 1920 by 1080
// screen (maximized below a title bar): what a user sees and points at scales with it.
// CTest runs these once more at a device pixel ratio of 2.
#include "app/synth_link_fixture.h"
#include "instrument_finder/found_ports.h"
#include "instrument_finder/instrument_finder.h"
#include "library/patch_library.h"
#include "widgets/controller_face.h"
#include "widgets/design_scale.h"
#include "widgets/mbadsr2.h"
#include "widgets/panel_geometry.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextLayout>

#include <bit>
#include <cmath>
#include <numbers>
#include <ostream>
#include <tuple>
#include <utility>

namespace {

constexpr int kVcaSlope = 18, kVcaSustain = 19;

struct WindowSize {
    const char* name;
    QSize size;
    friend void PrintTo(const WindowSize& size, std::ostream* out) { *out << size.name; }
};

const WindowSize kSizes[] = {
    {"Smallest", {851, 682}}, {"Design", {946, 758}}, {"Largest", {1920, 1050}}};

class WindowSizesTest : public SynthLinkTest, public testing::WithParamInterface<WindowSize> {
protected:
    void SetUp() override {
        ConnectSynth();
        OpenOn();
        ASSERT_TRUE(ControllerGot(kParamCount)); // the start-up patch
        window->show();
        window->resize(GetParam().size);
        Settle();
        ASSERT_EQ(window->size(), GetParam().size);
    }

    DesignFit Fit() const {
        return FitDesign({kPanelDesignWidth, kPanelDesignHeight}, window->Wallpaper1->size());
    }

    // A design point where the window shows it.
    QPointF Shown(QPointF design) const {
        const DesignFit fit = Fit();
        return QPointF(fit.origin) + design * fit.factor;
    }

    static void Mouse(QWidget& widget, QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, widget.mapToGlobal(at),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(&widget, &event);
    }

    // The widget the window has under the point, and the point in it.
    QWidget* At(QPointF inWindow, QPointF& local) const {
        QWidget* hit = window->childAt(inWindow.toPoint());
        if (hit != nullptr)
            local = hit->mapFrom(window.get(), inWindow);
        return hit;
    }
};

// Each value label, as a screen reader finds it, lies within its control's column and
// across its ring or key, whether it holds its caption or its widest value.
TEST_P(WindowSizesTest, TheLabelsReadThroughTheAccessibilityTreeLieOverTheirControls) {
    for (const bool values : {false, true}) {
        SCOPED_TRACE(values ? "widest values" : "captions");
        window->ShowNoPatchYet(!values);
        for (CcParam& row : window->params) {
            if (!values)
                continue;
            int32_t widest = 0;
            for (int32_t plain = 0, most = 0; plain <= row.maxValue; ++plain) {
                row.SetFromController(plain);
                if (row.label->width() > most)
                    std::tie(widest, most) = std::pair(plain, row.label->width());
            }
            row.SetFromController(widest);
        }
        for (const CcParam& row : window->params) {
            SCOPED_TRACE(row.label->objectName().toStdString());
            QAccessibleInterface* read = QAccessible::queryAccessibleInterface(row.label);
            ASSERT_NE(read, nullptr);
            const PanelPlace place = *PanelPlaceOfController(row.bcrController);
            const QRect control = window->Wallpaper1->ControlRect(place.row, place.column);
            const double centre = PanelColumnCentre(place.column);
            const double halfColumn = (PanelColumnCentre(1) - PanelColumnCentre(0)) / 2;
            const QRectF column(Shown({centre - halfColumn, 0}).x(), control.top(),
                                2 * halfColumn * Fit().factor, control.height());
            const QRectF label(window->Wallpaper1->mapFromGlobal(read->rect().topLeft()),
                               read->rect().size());
            EXPECT_TRUE(column.contains(label))
                << "label " << label.x() << "," << label.y() << " " << label.width() << "x"
                << label.height() << " in " << column.x() << "," << column.y() << " "
                << column.width() << "x" << column.height();
            EXPECT_LE(std::abs(label.center().x() - Shown({centre, 0}).x()), 1.5);
        }
    }
}

// No text on the panel is cut, and no two labels meet: text does not grow exactly in
// proportion to its font.
TEST_P(WindowSizesTest, EveryPanelLabelShowsItsWholeTextApartFromTheOthers) {
    const QList<QLabel*> labels =
        window->Wallpaper1->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    for (qsizetype i = 0; i < labels.size(); ++i) {
        const QLabel& label = *labels[i];
        SCOPED_TRACE(label.text().toStdString());
        EXPECT_EQ(label.size(), label.sizeHint());
        for (qsizetype j = i + 1; j < labels.size(); ++j)
            EXPECT_FALSE(label.geometry().intersects(labels[j]->geometry()))
                << "meets " << labels[j]->text().toStdString();
    }
}

// The labels and buttons a screen reader finds below node, shown on the screen.
void ShownTexts(QAccessibleInterface& node, std::vector<QWidget*>& found) {
    for (int index = 0; index < node.childCount(); ++index) {
        QAccessibleInterface* child = node.child(index);
        if (child == nullptr || child->state().invisible)
            continue;
        auto* widget = qobject_cast<QWidget*>(child->object());
        if (widget != nullptr && widget->isVisible() &&
            (child->role() == QAccessible::StaticText || child->role() == QAccessible::PushButton))
            found.push_back(widget);
        ShownTexts(*child, found);
    }
}

// Where a text is cut, as drawn: a label's wider or taller than its place, a button's
// caption wider than the room its frame leaves; empty when it fits.
std::string Cut(QWidget& widget) {
    const QFontMetrics metrics = widget.fontMetrics();
    QRect room;
    QRect text;
    if (auto* label = qobject_cast<QLabel*>(&widget)) {
        if (label->text().isEmpty() || label->textFormat() == Qt::RichText)
            return {};
        room = label->contentsRect();
        text = metrics.boundingRect(
            room, int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0),
            label->text());
    } else if (auto* button = qobject_cast<QPushButton*>(&widget)) {
        if (button->text().isEmpty() || !button->icon().isNull())
            return {};
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        text = QRect(room.topLeft(),
                     QSize(metrics.horizontalAdvance(button->text()), metrics.height()));
    } else {
        return {};
    }
    const std::string named = widget.objectName().toStdString();
    // A text taller than the area it scrolls in has the scroll bar to reach the rest.
    for (QWidget* above = widget.parentWidget(); above != nullptr; above = above->parentWidget())
        if (auto* area = qobject_cast<QAbstractScrollArea*>(above)) {
            if (widget.height() > area->viewport()->height() &&
                !area->verticalScrollBar()->isVisible())
                return named + " is taller than the area it scrolls in, which has no scroll bar";
            break;
        }
    if (text.width() <= room.width() && text.height() <= room.height())
        return {};
    return named + " \"" + widget.property("text").toString().toStdString() + "\" needs " +
           std::to_string(text.width()) + "x" + std::to_string(text.height()) + ", has " +
           std::to_string(room.width()) + "x" + std::to_string(room.height());
}

// Every label and button a screen reader finds on each page shows its whole text in the
// font it is drawn with. The library's status, given its longest messages, breaks each
// within its width, a file's path too, and scrolls to what it cannot show at once.
TEST_P(WindowSizesTest, EveryTextShownFitsItsPlace) {
    // The finder's longest answer: a synthesizer that answered but sent no patch, and no
    // controller.
    SearchResult found;
    found.pairing.dw6000 = {{"quorvin-sim-dw-out:DW-6000 out", "quorvin-sim-dw-in:DW-6000 in"}};
    window->Finder->lFound->setText(QString::fromStdString(DescribeFound(found, {})));
    // A backup's program marked as the morph's end B: its name is cut at its end, if at all,
    // and its tip holds it whole.
    const QString target = QStringLiteral("DW-6000 backup 2026-12-14 01-34 (partial) 23");
    emit window->PatchLibrary->MorphTargetMarked(window->Session().Patch(), target);
    Settle();
    QLabel& endB = *window->findChild<QLabel*>(QStringLiteral("lMorphB"));
    EXPECT_EQ(endB.toolTip(), QStringLiteral("B: ") + target);
    EXPECT_TRUE(endB.text().startsWith(QStringLiteral("B: DW-6000 ")));
    for (QWidget* page : {window->tsEdit, window->tsMidi, window->tsPatches}) {
        SCOPED_TRACE(page->objectName().toStdString());
        window->pcGraphMidi->setCurrentWidget(page);
        Settle();
        std::vector<QWidget*> shown;
        ShownTexts(*QAccessible::queryAccessibleInterface(window.get()), shown);
        EXPECT_FALSE(shown.empty());
        for (QWidget* widget : shown)
            EXPECT_EQ(Cut(*widget), "");
    }
    QPlainTextEdit& status = *window->PatchLibrary->lStatus;
    const QString path = QStringLiteral("/home/someone/.local/share/quorvin/library/"
                                        "DW-6000-backup-2026-12-14-01-34-partial.syx");
    const QString backup =
        QStringLiteral("61 programs backed up as \"DW-6000 backup 2026-12-14 01-34 (partial)\". "
                       "No answer for 12, 13, 14, 15, 16, 17, 18, 21, 22, 23, 24, 25, 26, 27, 28, "
                       "31, 32, 33, 34, 35, 36, 37, 38, 41, 42, 43, 44, 45, 46, 47, 48.");
    for (const QString& message :
         {QStringLiteral("Cannot write ") + path + QStringLiteral(": Permission denied"), backup,
          backup + QLatin1Char(' ') + backup + QLatin1Char(' ') + backup}) {
        SCOPED_TRACE(message.toStdString());
        status.setPlainText(message);
        Settle();
        const int room = status.viewport()->width();
        int lines = 0;
        for (QTextBlock block = status.document()->begin(); block.isValid(); block = block.next()) {
            const QTextLayout& layout = *block.layout();
            for (int line = 0; line < layout.lineCount(); ++line, ++lines)
                EXPECT_LE(layout.lineAt(line).naturalTextWidth(), room);
        }
        EXPECT_GT(lines, 1);
        const bool all = lines * status.fontMetrics().lineSpacing() <= status.viewport()->height();
        EXPECT_TRUE(all || (status.verticalScrollBar()->isVisible() &&
                            status.verticalScrollBar()->maximum() > 0))
            << lines << " lines, none to scroll to";
    }
}

// The window hands a click at a label's centre to that label, and a double click there
// opens its editor, named after the row.
TEST_P(WindowSizesTest, ADoubleClickAtALabelsCentreOpensThatLabelsEditor) {
    for (const int rowIndex : {6 /* VCF Cutoff */, 31 /* Osc1 Wave */, 0 /* Assign Mode */}) {
        const CcParam& row = window->params[rowIndex];
        SCOPED_TRACE(row.caption.toStdString());
        const QPointF centre = QRectF(row.label->geometry()).center();
        QPointF local;
        QWidget* hit = At(window->Wallpaper1->mapTo(window.get(), centre), local);
        ASSERT_EQ(hit, row.label);
        Mouse(*hit, QEvent::MouseButtonPress, local, Qt::LeftButton);
        Mouse(*hit, QEvent::MouseButtonRelease, local, Qt::NoButton);
        Mouse(*hit, QEvent::MouseButtonDblClick, local, Qt::LeftButton);
        Mouse(*hit, QEvent::MouseButtonRelease, local, Qt::NoButton);
        Settle();
        auto* field = window->findChild<QWidget*>(QStringLiteral("ValueField"));
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->accessibleName(), row.caption);
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(field, &escape);
        Settle();
        EXPECT_EQ(window->findChild<QWidget*>(QStringLiteral("ValueEditor")), nullptr);
    }
}

// The VCA sustain's marker, found where the window shows it and dragged up and right by
// the same share of the graph at every size, takes the slope and sustain with it.
TEST_P(WindowSizesTest, AMarkerDragChangesItsRows) {
    window->pcGraphMidi->setCurrentWidget(window->tsEdit);
    for (const int row : {15, 16, 17, 18, 19, 20}) {
        window->Session().Apply(PatchChange::Row(row, 16), ChangeSource::Controller);
    }
    Settle();
    Tmbadsr2& vca = *window->VCAadsr;
    EnvValues values{};
    for (int index = 0; index < 8; ++index)
        values[index] = vca.GetValue(index);
    const qreal ratio = vca.devicePixelRatioF();
    const EnvPoint marker =
        EnvelopePoints(static_cast<int>(vca.width() * ratio),
                       static_cast<int>(vca.height() * ratio), vca.Max(), values)[3];
    QPointF from;
    ASSERT_EQ(At(vca.mapTo(window.get(), QPointF(marker.x, marker.y) / ratio), from), &vca);
    const QPointF by = QPointF(11, -14) * Fit().factor;
    Mouse(vca, QEvent::MouseButtonPress, from, Qt::LeftButton);
    Mouse(vca, QEvent::MouseMove, from + by / 2, Qt::LeftButton);
    Mouse(vca, QEvent::MouseMove, from + by, Qt::LeftButton);
    Mouse(vca, QEvent::MouseButtonRelease, from + by, Qt::NoButton);
    Settle();
    EXPECT_GT(window->params[kVcaSlope].PlainValue(), 16);
    EXPECT_GT(window->params[kVcaSustain].PlainValue(), 16);
}

// Every lit ring is painted over its own knob: the face, grabbed at the screen's
// density, is red at the centre of the ring's lowest lit LED.
TEST_P(WindowSizesTest, TheLitRingsArePaintedOverTheirKnobs) {
    TControllerFace& face = *window->Wallpaper1;
    const QImage shown = face.grab().toImage();
    const qreal ratio = shown.devicePixelRatio();
    int rings = 0;
    for (int row = 0; row < static_cast<int>(kPanelRows.size()); ++row) {
        if (kPanelRows[static_cast<std::size_t>(row)].kind != PanelControl::Encoder)
            continue;
        for (int column = 0; column < kPanelColumns; ++column) {
            const uint16_t ring = face.Ring(row, column);
            if (ring == 0)
                continue;
            ++rings;
            const double angle =
                RingLedDegrees(std::countr_zero(ring), kRingLeds) * std::numbers::pi / 180;
            const QPointF led = QPointF(PanelColumnCentre(column),
                                        kPanelRows[static_cast<std::size_t>(row)].centreY) +
                                QPointF(std::sin(angle), -std::cos(angle)) * kRingRadius;
            const QColor at = shown.pixelColor((Shown(led) * ratio).toPoint());
            EXPECT_GT(at.red(), 200) << "row " << row << " column " << column;
            EXPECT_LT(at.green(), 140) << "row " << row << " column " << column;
        }
    }
    EXPECT_GT(rings, 10);
}

INSTANTIATE_TEST_SUITE_P(Sizes, WindowSizesTest, testing::ValuesIn(kSizes),
                         [](const testing::TestParamInfo<WindowSize>& size) {
                             return std::string(size.param.name);
                         });

} // namespace
