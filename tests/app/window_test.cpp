/*
 * Checks the main window's fixed look against the fixture's window, which is built on a temporary
 * folder, loopback MIDI and scripted dialogs. WindowLayoutTest opens the window before each test,
 * and its tests compare sizes, positions, texts, colours and fonts of the panel, the three pages
 * and their controls. ShowWidestValues moves the panel's value labels from their captions to their
 * widest values, and the layout tests check both states in that order. The last two tests show the
 * window and run pending events before measuring, so that geometry, elision and tooltips are in
 * place.
 */
#include "widgets/panel_geometry.h"
#include "window_fixture.h"

#include "widgets/controller_face.h"
#include "widgets/mbadsr2.h"
#include "widgets/mbgrafsw.h"

#include <QApplication>
#include <QFontInfo>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

namespace {

class WindowLayoutTest : public WindowTest {
protected:
    // Every test of this fixture starts on a window opened with the default settings file; none of
    // them writes one first.
    void SetUp() override { Open(); }

    template <typename T> T* Find(const char* name) const {
        T* widget = window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
};

// It opens at its design size and may be made smaller down to 0.9 of it, and larger
// without a limit but the screen's.
TEST_F(WindowLayoutTest, WindowOpensAtItsDesignSizeWithItsCaption) {
    // The minimum size is 0.9 of the design size, truncated: 946 × 0.9 = 851.4 gives 851 and 758 ×
    // 0.9 = 682.2 gives 682.
    EXPECT_EQ(window->windowTitle(), "Quorvin");
    EXPECT_EQ(window->size(), QSize(946, 758));
    EXPECT_EQ(window->minimumSize(), QSize(851, 682));
    EXPECT_EQ(window->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    EXPECT_TRUE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(window->Wallpaper1->geometry(), QRect(0, 0, 946, 758));
    EXPECT_EQ(window->Wallpaper1->Wallpaper().size(), QSize(1892, 1526));
}

// The panel's left part: inside its border and left of the engraved line at x = 722
// that sets the right column apart.
const QRect kPanelFace(3, 3, 722 - 3, 763 - 6);

// Every row at the value that makes its label widest. The layout tests look at the panel
// as it is at first, its value labels holding their captions, and then with these.
void ShowWidestValues(TfMidi& window) {
    // Each row is left at its widest value, so the panel afterwards shows one worst case per
    // label, not one real patch.
    for (CcParam& param : window.params) {
        int32_t widest = 0;
        int widestWidth = 0;
        // Every plain value from 0 through maxValue inclusive is tried, so maxValue + 1 texts are
        // measured per row.
        for (int32_t plain = 0; plain <= param.maxValue; ++plain) {
            param.SetFromController(plain);
            // Only a strictly wider label replaces the best so far, so ties keep the lowest value:
            // widths 20, 30, 30, 25 for values 0 to 3 keep value 1.
            if (param.label->width() > widestWidth)
                std::tie(widest, widestWidth) = std::pair(plain, param.label->width());
        }
        // The loop leaves the label on maxValue, so this puts back the widest value found.
        param.SetFromController(widest);
    }
}

// Each parameter's value label is named after its control and lies over it.
TEST_F(WindowLayoutTest, EachValueLabelIsNamedAfterItsControlAndLiesOverIt) {
    // Captions come first because ShowWidestValues does not restore them; the second pass sees the
    // same window already changed.
    for (const bool values : {false, true}) {
        SCOPED_TRACE(values ? "widest values" : "captions");
        if (values)
            ShowWidestValues(*window);
        for (const CcParam& row : window->params) {
            const QLabel& label = *row.label;
            SCOPED_TRACE(label.objectName().toStdString());
            // A row with a negative firstController has no controllers and is skipped. A
            // controller matches a row when it lies in [firstController, firstController +
            // kPanelColumns); if several rows matched, the last one would win.
            const PanelRow* place = nullptr;
            for (const PanelRow& r : kPanelRows)
                if (r.firstController >= 0 && row.bcrController >= r.firstController &&
                    row.bcrController < r.firstController + kPanelColumns)
                    place = &r;
            ASSERT_NE(place, nullptr) << "controller " << row.bcrController << " has no control";
            const bool encoder = place->kind == PanelControl::Encoder;
            EXPECT_EQ(label.objectName(),
                      (encoder ? "lEnc" : "lBut") + QString::number(row.bcrController));
            EXPECT_EQ(label.parentWidget(), window->Wallpaper1);
            const QRect at = label.geometry();
            // The column is the controller's offset within its row: with firstController 1,
            // controller 3 falls in column 2.
            const double centre = PanelColumnCentre(row.bcrController - place->firstController);
            // Every value in the same place relative to its control: centred over it, on
            // its row's line.
            EXPECT_LE(std::abs(at.left() + at.width() / 2.0 - centre), 1.0);
            EXPECT_EQ(at.top(), place->labelTop);
        }
    }
}

// With the face the window uses, no two labels of the panel meet, and none runs off
// the panel's face.
TEST_F(WindowLayoutTest, PanelLabelsNeitherOverlapNorLeaveThePanel) {
    const QList<QLabel*> labels =
        window->Wallpaper1->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    // The lower bound makes sure the search found the panel's labels at all before they are
    // compared pair by pair.
    ASSERT_GE(labels.size(), 71);
    for (const bool values : {false, true}) {
        SCOPED_TRACE(values ? "widest values" : "captions");
        if (values)
            ShowWidestValues(*window);
        for (qsizetype i = 0; i < labels.size(); ++i) {
            const QLabel& label = *labels[i];
            SCOPED_TRACE(label.objectName().toStdString() + " \"" + label.text().toStdString() +
                         "\"");
            // A label only as large as its hint shows all its text; one kept at an older, smaller
            // size would cut a longer value.
            EXPECT_EQ(label.size(), label.sizeHint()) << "the text is cut";
            EXPECT_TRUE(kPanelFace.contains(label.geometry()))
                << label.geometry().left() << "," << label.geometry().top() << " "
                << label.geometry().width() << "x" << label.geometry().height();
            // Starting at i + 1 tests each pair once: n labels give n(n − 1)/2 comparisons per
            // pass.
            for (qsizetype j = i + 1; j < labels.size(); ++j) {
                EXPECT_FALSE(label.geometry().intersects(labels[j]->geometry()))
                    << "meets " << labels[j]->objectName().toStdString();
            }
        }
    }
}

TEST_F(WindowLayoutTest, ValueAndCaptionLabelsHaveTheirOwnStyle) {
    // Their look once a patch has come; before it, they are dimmed.
    window->ShowNoPatchYet(false);
    for (const CcParam& row : window->params) {
        const QLabel& label = *row.label;
        SCOPED_TRACE(label.objectName().toStdString());
        EXPECT_EQ(label.palette().color(QPalette::Window), QColor(0, 0, 128));
        EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(255, 255, 0));
        EXPECT_EQ(label.font().pointSize(), 12);
        EXPECT_TRUE(label.font().bold());
        EXPECT_TRUE(label.autoFillBackground());
        EXPECT_TRUE(label.alignment() & Qt::AlignHCenter) << "centred over its control";
    }
    const QLabel& caption = *window->Label12;
    EXPECT_EQ(caption.palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_EQ(caption.palette().color(QPalette::WindowText), QColor(Qt::black));
    EXPECT_EQ(caption.font().pointSize(), 10);
    EXPECT_TRUE(caption.font().bold());
    // "MS Sans Serif" is rarely installed; a face of Arial Narrow's widths stands in.
    const QString face = QFontInfo(caption.font()).family();
    EXPECT_TRUE(face == "MS Sans Serif" || face == "Microsoft Sans Serif" ||
                face == "Liberation Sans Narrow" || face == "Arial Narrow")
        << face.toStdString();
}

// Under the last button of the lower button row, the one the set-up file gives Randomise.
TEST_F(WindowLayoutTest, TheRandomiseCaptionSitsUnderItsButton) {
    const QLabel& label = *window->Label17;
    EXPECT_EQ(label.text(), "Randomise");
    EXPECT_EQ(label.parentWidget(), window->Wallpaper1);
    EXPECT_EQ(label.pos(), QPoint(632, 244));
    EXPECT_EQ(label.palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(Qt::black));
    EXPECT_EQ(label.font(), window->Label12->font()) << "a caption's";
}

TEST_F(WindowLayoutTest, PageControlHasEditMidiAndLibPages) {
    QTabWidget& pages = *window->pcGraphMidi;
    EXPECT_EQ(pages.geometry(), QRect(734, 53, 199, 677));
    // ASSERT stops the test here, so the index checks below only run when exactly three pages
    // exist.
    ASSERT_EQ(pages.count(), 3);
    EXPECT_EQ(pages.widget(0), window->tsEdit);
    EXPECT_EQ(pages.widget(1), window->tsMidi);
    EXPECT_EQ(pages.widget(2), window->tsPatches);
    EXPECT_EQ(pages.tabText(0), "Edit");
    EXPECT_EQ(pages.tabText(1), "Midi");
    EXPECT_EQ(pages.tabText(2), "Lib");
    EXPECT_TRUE(pages.isTabVisible(0));
    EXPECT_TRUE(pages.isTabVisible(1));
    EXPECT_TRUE(pages.isTabVisible(2));
    EXPECT_TRUE(pages.isTabEnabled(2));
    EXPECT_TRUE(window->tsPatches->isEnabled());
    EXPECT_EQ(window->ePatchName->placeholderText(), "Write name, press save");
    EXPECT_EQ(window->bSavePatch->text(), "Save Patch");
}

TEST_F(WindowLayoutTest, MidiPageHoldsTheFourListsAndTwoButtons) {
    struct Place {
        QWidget* widget;
        QRect geometry;
    };
    // Each geometry is relative to the widget's own parent, which may be a panel inside tsMidi
    // rather than the page itself, hence the isAncestorOf check below.
    const Place places[] = {
        {window->lbMidiIn, {2, 24, 179, 85}},
        {window->lbMidiOut, {3, 130, 179, 85}},
        {window->lbCtrlIn, {3, 236, 179, 85}},
        {window->lbCtrlOut, {3, 342, 179, 85}},
        {window->bGetPatch, {9, 430, 159, 29}},
        {window->bLoadBCR, {9, 459, 159, 29}},
        {window->Finder->bFind, {9, 490, 159, 26}},
        {window->tsMidi->findChild<QWidget*>("saFound"), {7, 518, 179, 82}},
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.widget->objectName().toStdString());
        EXPECT_EQ(p.widget->geometry(), p.geometry);
        EXPECT_TRUE(window->tsMidi->isAncestorOf(p.widget));
    }
    EXPECT_EQ(window->Label1->text(), "From <- DW6000 ");
    EXPECT_EQ(window->Label2->text(), "To -> DW6000");
    EXPECT_EQ(window->Label3->text(), "From <- BCR");
    EXPECT_EQ(window->Label6->text(), "To -> BCR");
    EXPECT_EQ(window->Label6->pos(), QPoint(7, 326));
    EXPECT_EQ(window->Finder->bFind->text(), "Find Instruments");
    EXPECT_EQ(window->bGetPatch->text(), "Get Patch From DW6000");
    EXPECT_EQ(window->bLoadBCR->text(), "Send Sysex to  BCR");
    // With no device chosen, start-up leaves both output buttons hidden.
    EXPECT_TRUE(window->bGetPatch->isHidden());
    EXPECT_TRUE(window->bLoadBCR->isHidden());
}

TEST_F(WindowLayoutTest, EditPageHoldsTheOscillatorPicturesAndEnvelopeGraphs) {
    EXPECT_EQ(window->gOsc1->geometry(), QRect(4, 46, 182, 105));
    EXPECT_EQ(window->gOsc2->geometry(), QRect(4, 170, 182, 105));
    EXPECT_EQ(window->VCFadsr->geometry(), QRect(5, 379, 178, 117));
    EXPECT_EQ(window->VCAadsr->geometry(), QRect(5, 522, 178, 112));
    for (Tmbgrafsw* picture : {window->gOsc1, window->gOsc2}) {
        EXPECT_EQ(picture->Bitmap().size(), QSize(1440, 100));
        EXPECT_EQ(picture->Glyph(), 8);
        EXPECT_EQ(picture->State(), 5);
        EXPECT_TRUE(picture->AutoSize());
    }
    for (Tmbadsr2* graph : {window->VCFadsr, window->VCAadsr}) {
        EXPECT_EQ(graph->Max(), 32);
        EXPECT_TRUE(graph->FillEnabled());
        EXPECT_TRUE(graph->GradientEnabled());
        EXPECT_EQ(graph->GradientType(), gr2TopToBottom);
        EXPECT_EQ(graph->MarkerColor(), QColor(0, 255, 255));
        EXPECT_TRUE(window->tsEdit->isAncestorOf(graph));
    }
    for (const char* caption : {"Osc 1", "Osc 2", "VCF", "VCA"}) {
        bool found = false;
        // Once a label matches, found stays true, so any one label on the Edit page with the
        // caption is enough.
        for (const QLabel* label : window->tsEdit->findChildren<QLabel*>())
            found = found || label->text() == caption;
        EXPECT_TRUE(found) << caption;
    }
}

TEST_F(WindowLayoutTest, DonateButtonShowsItsPicture) {
    EXPECT_EQ(window->sbDonate->geometry(), QRect(768, 727, 98, 33));
    EXPECT_TRUE(window->sbDonate->text().isEmpty());
    EXPECT_EQ(window->sbDonate->iconSize(), QSize(93, 27));
    EXPECT_FALSE(window->sbDonate->icon().isNull());
}

} // namespace

namespace {

// On the "Midi" page every text fits its control; a device name too long for its list
// ends short in its row and shows whole as the row's tooltip.
TEST_F(WindowTest, MidiPageTextsFitTheirControlsAndALongNameShowsWhole) {
    // At the name limit, in letters wide enough not to fit.
    const std::string longName = "WWWW MMMM WWWW MMMM: WWWW MMMMM";
    // The long name is added after "Short In", and the test expects it in row 1 of the controller
    // input list, with row 0 a name that fits.
    midi.AddInputDevice("Short In");
    midi.AddInputDevice(longName);
    midi.AddOutputDevice("Short Out");
    Open();
    window->pcGraphMidi->setCurrentWidget(window->tsMidi);
    // The window must be shown and its events run before sizes, elision and tooltips reflect the
    // real layout.
    window->show();
    QCoreApplication::processEvents();

    QWidget* panel = window->tsMidi->findChild<QWidget*>("pnMidi");
    ASSERT_NE(panel, nullptr);
    for (QPushButton* button : {window->bGetPatch, window->bLoadBCR}) {
        SCOPED_TRACE(button->text().toStdString());
        EXPECT_LE(button->sizeHint().width(), button->width());
        EXPECT_LE(button->sizeHint().height(), button->height());
    }
    // Only the panel's direct children are compared, so the captions are checked against the
    // controls that share their coordinate space.
    const QList<QWidget*> controls = panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QLabel* caption : {window->Label1, window->Label2, window->Label3, window->Label6}) {
        SCOPED_TRACE(caption->text().toStdString());
        EXPECT_EQ(caption->size(), caption->sizeHint());
        EXPECT_TRUE(panel->rect().contains(caption->geometry()));
        for (QWidget* other : controls) {
            if (other != caption) {
                EXPECT_FALSE(caption->geometry().intersects(other->geometry()))
                    << "meets " << other->objectName().toStdString();
            }
        }
    }

    QListWidget& list = *window->lbCtrlIn;
    EXPECT_EQ(list.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // tipOf sends the viewport the same ToolTip help event a hovering mouse would, at the row's
    // centre, and reads back what QToolTip shows; an empty string means no tip.
    auto tipOf = [&](int row) {
        const QPoint at = list.visualItemRect(list.item(row)).center();
        QHelpEvent ask(QEvent::ToolTip, at, list.viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(list.viewport(), &ask);
        return QToolTip::text().toStdString();
    };
    EXPECT_EQ(tipOf(0), "") << "a name that fits needs no tooltip";
    EXPECT_EQ(tipOf(1), longName);
    // With the horizontal scroll bar off, the long row has to end within the viewport rather than
    // extend past it.
    EXPECT_LE(list.visualItemRect(list.item(1)).width(), list.viewport()->width());
}

// Every tooltip of the window reads in the platform's colours, whatever colours its
// widget's text has: dark text on the tip's pale face.
TEST_F(WindowTest, EveryTooltipReadsInThePlatformsColours) {
    Open();
    window->show();
    int tips = 0;
    // Making each page current in turn lets the visibility test below reach that page's widgets;
    // widgets outside the pages are visible on every pass and are checked each time.
    for (QWidget* page : {window->tsEdit, window->tsMidi, window->tsPatches}) {
        window->pcGraphMidi->setCurrentWidget(page);
        QCoreApplication::processEvents();
        for (QWidget* widget : window->findChildren<QWidget*>()) {
            if (widget->toolTip().isEmpty() || !widget->isVisible())
                continue;
            SCOPED_TRACE(widget->objectName().toStdString());
            QToolTip::showText(widget->mapToGlobal(widget->rect().center()), widget->toolTip(),
                               widget);
            QCoreApplication::processEvents();
            QWidget* tip = nullptr;
            // QTipLabel is the class name of Qt's tooltip window, which is top-level, so it is
            // looked for among the top-level widgets.
            for (QWidget* shown : QApplication::topLevelWidgets())
                if (shown->inherits("QTipLabel") && shown->isVisible())
                    tip = shown;
            ASSERT_NE(tip, nullptr);
            const QImage face = tip->grab().toImage();
            int darkest = 255;
            // darkest starts at white (255) and falls to the lowest gray level of any pixel in the
            // grabbed tip.
            for (int y = 0; y < face.height(); ++y)
                for (int x = 0; x < face.width(); ++x)
                    darkest = std::min(darkest, qGray(face.pixel(x, y)));
            // A pixel below 100 shows that dark text appears somewhere on the tip's face.
            EXPECT_LT(darkest, 100) << "no dark text on " << widget->toolTip().toStdString();
            QToolTip::hideText();
            ++tips;
        }
    }
    // At least one tooltip must have been checked, or the loops above could pass without testing
    // anything.
    EXPECT_GT(tips, 0);
}

} // namespace
