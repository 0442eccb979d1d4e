// The pictures of the "Edit" page following the parameter rows.
#include "widgets/panel_geometry.h"
#include "controller/led_ring.h"
#include "widgets/controller_face.h"
#include "widgets/mbadsr2.h"
#include "window_fixture.h"

#include <QEvent>
#include <QLabel>

namespace {

// Counts the paints a widget receives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget& widget) { widget.installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint;
        return false;
    }
    int paints = 0;
};

// What the picture shows of a row's control: the ring's LEDs, or 1 for a lit key.
uint16_t Shown(const TfMidi& window, const CcParam& row) {
    const PanelPlace place = *PanelPlaceOfController(row.bcrController);
    return window.Wallpaper1->Ring(place.row, place.column);
}

// Every control of the picture shows its row as the controller does: dark before the
// first value, then each ring's dot and each key's light following the row, a key of
// three values lit at its top value only.
TEST_F(WindowTest, ThePanelPictureLightsEachControlAsTheControllerShowsItsRow) {
    AddInterface();
    Open();
    for (const CcParam& row : window->params)
        EXPECT_EQ(Shown(*window, row), 0) << row.caption.toStdString() << " before a value";

    struct Case {
        const char* what;
        int (*valueOf)(const CcParam&);
    };
    const Case cases[] = {
        {"every row at its top", [](const CcParam& row) { return int(row.maxValue); }},
        {"every row at zero", [](const CcParam&) { return 0; }},
        {"every row in its middle, rounded down",
         [](const CcParam& row) { return int(row.maxValue / 2); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int row = 0; row < kParamCount; ++row) {
            window->params[row].SetFromController(c.valueOf(window->params[row]));
            window->UpdateParamDisplay(row);
        }
        for (const CcParam& row : window->params) {
            SCOPED_TRACE(row.caption.toStdString());
            const int v = c.valueOf(row);
            const bool button = row.label->objectName().startsWith("lBut");
            EXPECT_EQ(Shown(*window, row),
                      button ? uint16_t(2 * v > row.maxValue) : OneDotRing(v, 0, row.maxValue));
        }
    }
}

// A whole patch arriving asks for one repaint of the picture, not one a control.
TEST_F(WindowTest, APatchArrivingRepaintsThePictureOnce) {
    AddInterface();
    Open();
    window->show();
    QCoreApplication::processEvents();
    PaintCounter counter(*window->Wallpaper1);
    for (int row = 0; row < kParamCount; ++row) {
        window->params[row].SetFromController(window->params[row].maxValue);
        window->UpdateParamDisplay(row);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.paints, 1);
}

TEST_F(WindowTest, PolarityIsAppliedToTheVcfGraphOnlyWhenItChanges) {
    AddInterface();
    Open();
    Tmbadsr2& vcf = *window->VCFadsr;
    CcParam& polarity = window->params[27];

    polarity.SetFromDumpByte(0x20);
    window->UpdateParamDisplay(0); // any row applies it
    EXPECT_EQ(vcf.GetValue(7), 31);
    EXPECT_EQ(vcf.GetValue(1), 0);

    polarity.SetFromDumpByte(0x00);
    window->UpdateParamDisplay(2);
    EXPECT_EQ(vcf.GetValue(7), 0);
    EXPECT_EQ(vcf.GetValue(1), 31);

    // Unchanged: a value dragged by hand stays.
    vcf.SetValue(12, 7);
    window->UpdateParamDisplay(0);
    EXPECT_EQ(vcf.GetValue(7), 12);
    EXPECT_EQ(window->VCAadsr->GetValue(7), 0);
}

// Nothing has been applied after start-up, so the first update applies the polarity
// whatever it is and whatever its row, "Normal" too.
TEST_F(WindowTest, TheFirstUpdateAfterStartUpAppliesTheNormalPolarity) {
    AddInterface();
    for (const int row : {27, 0}) { // the polarity's own row, and one with no picture
        SCOPED_TRACE(testing::Message() << "row " << row);
        Open();
        Tmbadsr2& vcf = *window->VCFadsr;
        ASSERT_EQ(window->params[27].value, 0) << "Normal";
        // The start shape holds what "Normal" gives already: move those points first.
        vcf.SetValue(12, 7);
        vcf.SetValue(12, 1);
        window->UpdateParamDisplay(row);
        EXPECT_EQ(vcf.GetValue(7), 0);
        EXPECT_EQ(vcf.GetValue(1), 31);
        Close();
    }
}

TEST_F(WindowTest, EnvelopeRowsMoveTheirPointTimesReversed) {
    struct Case {
        int row, value;
        Tmbadsr2* TfMidi::*graph;
        int index, shown;
    };
    const Case cases[] = {
        {9, 0, &TfMidi::VCFadsr, 0, 31},   {9, 31, &TfMidi::VCFadsr, 0, 0},
        {13, 31, &TfMidi::VCFadsr, 5, 31}, {11, 7, &TfMidi::VCFadsr, 3, 7},
        {15, 4, &TfMidi::VCAadsr, 0, 27},  {19, 9, &TfMidi::VCAadsr, 5, 9},
        {20, 30, &TfMidi::VCAadsr, 6, 1},
    };
    AddInterface();
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " value " << c.value);
        window->params[c.row].SetFromDumpByte(uint8_t(c.value));
        window->UpdateParamDisplay(c.row);
        EXPECT_EQ(((*window).*(c.graph))->GetValue(c.index), c.shown);
    }
    EXPECT_TRUE(dialogs.shown.empty());
}

// A slot outside the graphs' values (never so in the table) draws nothing and warns.
TEST_F(WindowTest, ASlotOutsideTheGraphsWarns) {
    struct Case {
        int slot;
        const char* text;
    };
    const Case cases[] = {{1, "VCA State outside range 1"},
                          {7, "VCA State outside range 7"},
                          {11, "VCF State outside range 1"},
                          {17, "VCF State outside range 7"}};
    AddInterface();
    Open();
    for (const Case& c : cases) {
        dialogs.Clear();
        window->params[2].envelopeSlot = c.slot;
        window->UpdateParamDisplay(2);
        ASSERT_EQ(dialogs.shown.size(), 1u) << c.slot;
        EXPECT_EQ(dialogs.shown[0].text, c.text);
        EXPECT_EQ(dialogs.shown[0].type, DialogType::Warning);
        EXPECT_EQ(dialogs.shown[0].buttons, DialogButtons::Ok);
    }
    EXPECT_EQ(window->VCAadsr->GetValue(1), 31);
    EXPECT_EQ(window->VCFadsr->GetValue(1), 31);
}

} // namespace
