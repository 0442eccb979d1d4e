// The window's controls, their places, texts, fonts and colours.
#include "app/tf_midi.h"
#include "app/window_scale.h"
#include "controller/controller_loop.h"
#include "instrument_finder/instrument_finder.h"
#include "platform/shell/dialogs.h"
#include "synth/synth_channel.h"
#include "synth/synth_link.h"
#include "widgets/panel_geometry.h"

#include "widgets/controller_face.h"
#include "widgets/mbadsr2.h"
#include "widgets/mbgrafsw.h"

#include <QFile>
#include <QFrame>
#include <QHelpEvent>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTreeView>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The value labels are navy behind yellow text. The page tabs, the port lists' text and the Midi
// page's buttons use navy. The Edit and Midi pages' captions use yellow. Aqua marks the envelope
// graphs' markers.
const QColor kNavy(0, 0, 128);
const QColor kYellow(255, 255, 0);
const QColor kAqua(0, 255, 255);
// The one face of the three pages beside the panel picture.
const QColor kPageFace(Qt::black);

// Value labels and the page tabs' text use 12 points. The captions on the panel and pages, and the
// Midi page's button texts, use 10.
constexpr int kValuePoints = 12;
constexpr int kCaptionPoints = 10;

// The panel's face is "MS Sans Serif". Where it is not installed, a face of Arial
// Narrow's widths stands in (Liberation Sans Narrow on Linux), which come nearest to
// it: the places of the captions were made for those widths, and Arial's own run
// "Osc2 Detune" over the line that sets the right column apart, a wider face one
// caption into the next.
QFont PanelFont(int points, bool bold) {
    QFont font(QStringLiteral("MS Sans Serif"), points, bold ? QFont::Bold : QFont::Normal);
    // The single family passed to the constructor is replaced by this ordered list. Qt takes the
    // first family of it that is installed.
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                      QStringLiteral("Liberation Sans Narrow"), QStringLiteral("Arial Narrow")});
    // Where none of the four families is installed, the hint still asks for a sans serif face
    // rather than the system default.
    font.setStyleHint(QFont::SansSerif);
    return font;
}

// The rows of a port list are as wide as the list, so a name too long for it ends in
// "..." instead of hiding behind a scroll bar; such a row shows its whole name as its
// tooltip.
class WholeNameTips : public QStyledItemDelegate {
public:
    // Parenting the delegate to the view makes the view delete it. view_ is kept so sizeHint can
    // read the viewport's width.
    explicit WholeNameTips(QAbstractItemView* view) : QStyledItemDelegate(view), view_(view) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // Capping the row at the viewport's width keeps a long name inside the visible list, so
        // with the horizontal scroll bar off it is elided. For example, a name needing 240 pixels
        // in a 175-pixel viewport gets a 175-wide row ending in "...".
        size.setWidth(std::min(size.width(), view_->viewport()->width()));
        return size;
    }

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        // Help events that are not tooltips, and tooltips over empty space below the rows, get the
        // base class's handling.
        if (event->type() != QEvent::ToolTip || !index.isValid())
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        // Measured without the row's place, which the style would fit the text into.
        QStyleOptionViewItem whole = option;
        whole.rect = QRect();
        // The full width is compared with the same viewport width that sizeHint caps rows to. So a
        // tip appears only on rows whose text was cut, and any tip left from another row is
        // hidden.
        if (QStyledItemDelegate::sizeHint(whole, index).width() > view->viewport()->width())
            QToolTip::showText(event->globalPos(), index.data(Qt::DisplayRole).toString(), view);
        else
            QToolTip::hideText();
        // Returning true marks the event as handled, so the view adds no tooltip of its own.
        return true;
    }

private:
    QAbstractItemView* view_;
};

// Without auto fill, a child widget such as a QLabel or QFrame does not paint its Window colour,
// and the panel picture behind it would show through.
void SetColours(QWidget& widget, const QColor& background, const QColor& text) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::WindowText, text);
    widget.setPalette(palette);
    widget.setAutoFillBackground(true);
}

// Only one role is changed and auto fill is left as it is, so the page's own colour shows behind
// the text.
void SetTextColour(QWidget& widget, QPalette::ColorRole role, const QColor& colour) {
    QPalette palette = widget.palette();
    palette.setColor(role, colour);
    widget.setPalette(palette);
}

// A label that sizes itself to its text at (left, top).
QLabel* NewLabel(QWidget* parent, const char* name, const QString& text, int left, int top) {
    // The parent takes ownership of the label. Plain text keeps captions such as "From <- DW6000"
    // from being read as markup. Sizing is left to the callers, which call adjustSize after the
    // font is set.
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->move(left, top);
    return label;
}

enum class LabelKind { Value, Caption };

// This is one row of the table that CreateFrontPanel walks. member points at the TfMidi field that
// receives the new label, and name becomes its object name.
struct PanelLabel {
    QLabel* TfMidi::*member;
    const char* name;
    const char* text;
    int x; // a caption's left edge; a value label's centre
    int top;
    LabelKind kind;
};

// Every value label is centred over its control, on its row's line: the same place
// relative to the knob or key it shows, whatever the length of its text.
constexpr int ValueCentre(int controller) {
    // Adding 0.5 before truncating rounds the column's centre to the nearest pixel, so a centre of
    // 61.5 becomes 62.
    return static_cast<int>(PanelColumnCentre(PanelPlaceOfController(controller)->column) + 0.5);
}
constexpr int ValueTop(int controller) {
    // The top comes from the control's row in kPanelRows, so every value label of one row sits on
    // the same line.
    return kPanelRows[static_cast<std::size_t>(PanelPlaceOfController(controller)->row)].labelTop;
}

// #n gives both the member and its object name from one token, so the two cannot differ. A value
// label's text starts empty.
#define VALUE(n, controller)                                                                       \
    { &TfMidi::n, #n, "", ValueCentre(controller), ValueTop(controller), LabelKind::Value }
#define CAPTION(n, text, left, top)                                                                \
    { &TfMidi::n, #n, text, left, top, LabelKind::Caption }

// A value label is made empty, at the place its values take: the parameter table reads
// that place, and the label holds its caption until its parameter is first set.
// clang-format off
const PanelLabel kPanelLabels[] = {
    VALUE(lEnc20, 20), VALUE(lEnc21, 21), VALUE(lEnc22, 22), VALUE(lEnc23, 23),
    VALUE(lEnc24, 24), VALUE(lEnc25, 25), VALUE(lEnc26, 26), VALUE(lEnc27, 27),
    CAPTION(lcEnc1, "MG Freq", 61, 120),  CAPTION(lcEnc2, "MG Delay", 143, 120),
    CAPTION(lcEnc3, "MG Osc", 229, 120),  CAPTION(lcEnc4, "MG VCF", 310, 120),
    CAPTION(lcEnc5, "Osc1 Wave", 379, 120), CAPTION(lcEnc6, "Osc2 Wave", 464, 120),
    CAPTION(lcEnc7, "Osc2 Interval", 549, 120), CAPTION(lcEnc8, "Osc2 Detune", 646, 120),

    VALUE(lBut29, 29), VALUE(lBut30, 30), VALUE(lBut31, 31), VALUE(lBut32, 32),
    VALUE(lBut33, 33), VALUE(lBut34, 34), VALUE(lBut36, 36),
    CAPTION(Label8, "Kbd Track", 57, 184), CAPTION(Label9, "Polarity", 147, 184),
    CAPTION(Label10, "Chorus", 233, 184), CAPTION(Label11, "Bend VCF", 304, 184),
    CAPTION(Label4, "Osc1 Octave", 380, 184), CAPTION(Label5, "Osc2 Octave", 475, 184),
    CAPTION(Label13, "Assign Mode", 622, 184),

    VALUE(lEnc37, 37), VALUE(lEnc38, 38), VALUE(lEnc40, 40), VALUE(lEnc41, 41),
    VALUE(lEnc42, 42), VALUE(lEnc43, 43), VALUE(lEnc44, 44),
    CAPTION(Label12, "VCF Cutoff", 61, 414), CAPTION(Label18, "Resonance", 143, 414),
    CAPTION(Label21, "Portamento", 299, 414), CAPTION(Label22, "Osc1 Level", 387, 414),
    CAPTION(Label24, "Osc2 Level", 472, 414), CAPTION(Label23, "Noise Level", 555, 414),
    CAPTION(Label25, "Bend Osc", 645, 414),

    VALUE(lEnc45, 45), VALUE(lEnc46, 46), VALUE(lEnc47, 47), VALUE(lEnc48, 48),
    VALUE(lEnc49, 49), VALUE(lEnc50, 50), VALUE(lEnc52, 52),
    CAPTION(Label20, "VCF Env - Attack", 17, 560), CAPTION(Label26, "Decay", 160, 560),
    CAPTION(Label27, "Break point", 228, 560), CAPTION(Label28, "Slope", 329, 560),
    CAPTION(Label29, "Sustain", 405, 560), CAPTION(Label31, "Release", 485, 560),
    CAPTION(Label32, "VCF Intensity", 634, 560),

    VALUE(lEnc53, 53), VALUE(lEnc54, 54), VALUE(lEnc55, 55), VALUE(lEnc56, 56),
    VALUE(lEnc57, 57), VALUE(lEnc58, 58),
    CAPTION(Label30, "VCA Env - Attack", 17, 705), CAPTION(Label33, "Decay", 156, 705),
    CAPTION(Label34, "Break point", 224, 705), CAPTION(Label35, "Slope", 325, 705),
    CAPTION(Label36, "Sustain", 401, 705), CAPTION(Label37, "Release", 481, 705),

    CAPTION(Label17, "Randomise", 632, 244),
};
// clang-format on

#undef VALUE
#undef CAPTION

// A resource that cannot be opened yields an empty array instead of an error, so the caller always
// gets bytes to pass on.
QByteArray ReadResource(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A page whose whole face is one coloured panel holding the page's controls.
QFrame* FillPageWithPanel(QWidget* page, const QColor& colour) {
    // A zero-margin layout makes the panel follow the page's size, so the panel covers the whole
    // page whatever size the tab widget gives it.
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* panel = new QFrame(page);
    SetColours(*panel, colour, Qt::white);
    layout->addWidget(panel);
    return panel;
}

} // namespace

// The order is required. The page control is parented to Wallpaper1, which CreateFrontPanel makes.
// Each page builder then fills tsEdit, tsMidi or tsPatches, which CreatePageControl makes.
void TfMidi::CreateComponents() {
    CreateFrontPanel();
    CreatePageControl();
    CreateEditPage();
    CreateMidiPage();
    CreateLibPage();
}

void TfMidi::CreateFrontPanel() {
    Wallpaper1 = new TControllerFace(this);
    Wallpaper1->setObjectName(QStringLiteral("Wallpaper1"));
    // The face covers the window's area as it is now. TWindowScale later records this layout at
    // the design size.
    Wallpaper1->setGeometry(rect());
    Wallpaper1->LoadWallpaperJpeg(ReadResource(QStringLiteral(":/assets/front_panel.jpg")));

    // Each entry makes one label on the face and, at the end of the body, stores it into its
    // TfMidi field through the member pointer.
    for (const PanelLabel& place : kPanelLabels) {
        QLabel* label =
            NewLabel(Wallpaper1, place.name, QString::fromUtf8(place.text), place.x, place.top);
        if (place.kind == LabelKind::Caption) {
            label->setFont(PanelFont(kCaptionPoints, true));
            SetColours(*label, Qt::white, Qt::black);
        } else {
            label->setFont(PanelFont(kValuePoints, true));
            SetColours(*label, kNavy, kYellow);
            label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        }
        // The label is sized after its font is set, so the size matches the font used.
        label->adjustSize();
        // A value label keeps the height adjustSize gave it but a width of 0, since it holds no
        // text yet.
        if (place.kind == LabelKind::Value)
            label->resize(0, label->height());
        this->*place.member = label;
    }

    sbDonate = new QToolButton(Wallpaper1);
    sbDonate->setObjectName(QStringLiteral("sbDonate"));
    sbDonate->setGeometry(768, 727, 98, 33);
    sbDonate->setAutoRaise(true);
    sbDonate->setIcon(QIcon(QPixmap(QStringLiteral(":/assets/donate.bmp"))));
    sbDonate->setIconSize(QSize(93, 27));
    sbDonate->setCursor(Qt::PointingHandCursor);
    ConnectGuarded(services.dialogs, sbDonate, &QToolButton::clicked, this,
                   [this] { sbDonateClick(); });
}

void TfMidi::CreatePageControl() {
    pcGraphMidi = new QTabWidget(Wallpaper1);
    pcGraphMidi->setObjectName(QStringLiteral("pcGraphMidi"));
    pcGraphMidi->setGeometry(734, 53, 199, 677);
    pcGraphMidi->setDocumentMode(true);
    // The tab row has the window's face behind it, not the panel picture.
    pcGraphMidi->setAutoFillBackground(true);
    // Tabs drawn as flat buttons, each 55 wide.
    pcGraphMidi->setStyleSheet(PageTabStyle(1));
    // The tab bar gets its own font here: the stylesheet above sets the tabs' widths and borders
    // but no font.
    QTabBar* tabs = pcGraphMidi->tabBar();
    tabs->setFont(PanelFont(kValuePoints, true));
    tabs->setDrawBase(false);

    // The pages are made without a parent; addTab reparents each one into the tab widget.
    tsEdit = new QWidget;
    tsEdit->setObjectName(QStringLiteral("tsEdit"));
    tsMidi = new QWidget;
    tsMidi->setObjectName(QStringLiteral("tsMidi"));
    tsPatches = new QWidget;
    tsPatches->setObjectName(QStringLiteral("tsPatches"));
    pcGraphMidi->addTab(tsEdit, QStringLiteral("Edit"));
    pcGraphMidi->addTab(tsMidi, QStringLiteral("Midi"));
    pcGraphMidi->addTab(tsPatches, QStringLiteral("Lib"));
    // This must run after the tabs are added, because setTabTextColor applies to an existing
    // index. Indices 0 to 2 are Edit, Midi and Lib.
    for (int i = 0; i < pcGraphMidi->count(); ++i)
        tabs->setTabTextColor(i, kNavy);
}

void TfMidi::CreateEditPage() {
    // TWindowScale finds this panel by the name "pnEdit" with findChild, so renaming it loses the
    // panel there.
    QFrame* panel = FillPageWithPanel(tsEdit, kPageFace);
    panel->setObjectName(QStringLiteral("pnEdit"));

    struct Caption {
        const char* name;
        const char* text;
        int top;
    };
    // Each caption sits 20 pixels above its graph: Osc 1 at 26 over gOsc1 at 46, Osc 2 at 150 over
    // 170, VCF at 359 over VCFadsr at 379, and VCA at 502 over VCAadsr at 522.
    const Caption captions[] = {{"lcOsc1", "Osc 1", 26},
                                {"lcOsc2", "Osc 2", 150},
                                {"lcVCF", "VCF", 359},
                                {"lcVCA", "VCA", 502}};
    for (const Caption& caption : captions) {
        QLabel* label =
            NewLabel(panel, caption.name, QString::fromLatin1(caption.text), 6, caption.top);
        label->setFont(PanelFont(kCaptionPoints, true));
        SetTextColour(*label, QPalette::WindowText, kYellow);
        label->adjustSize();
    }

    // The strip image is loaded once here and used by both oscillator pictures through the
    // lambda's reference capture.
    const QImage strip(QStringLiteral(":/assets/waveforms.bmp"));
    auto newOscillator = [&](const char* name, int top) {
        auto* picture = new Tmbgrafsw(panel);
        picture->setObjectName(QString::fromLatin1(name));
        picture->setGeometry(4, top, 182, 105);
        picture->SetBitmap(strip);
        picture->SetAutoSize(true);
        picture->SetGlyph(8);
        picture->SetState(5);
        return picture;
    };
    gOsc1 = newOscillator("gOsc1", 46);
    gOsc2 = newOscillator("gOsc2", 170);

    auto newEnvelope = [&](const char* name, int top, int height) {
        auto* graph = new Tmbadsr2(panel);
        graph->setObjectName(QString::fromLatin1(name));
        graph->setGeometry(5, top, 178, height);
        graph->SetMax(32);
        graph->SetAlwayDetect(true);
        graph->SetFillEnabled(true);
        graph->SetGradientEnabled(true);
        graph->SetGradientNbOfColors(64);
        graph->SetGradientType(gr2TopToBottom);
        graph->SetMarkerColor(kAqua);
        graph->SetShowVLines(true);
        graph->setFocusPolicy(Qt::TabFocus);
        return graph;
    };
    // The heights keep the graphs apart. VCFadsr ends at 379 + 117 = 496, above the VCA caption at
    // 502, and VCAadsr ends at 522 + 112 = 634.
    VCFadsr = newEnvelope("VCFadsr", 379, 117);
    VCAadsr = newEnvelope("VCAadsr", 522, 112);
}

void TfMidi::CreateMidiPage() {
    QFrame* panel = FillPageWithPanel(tsMidi, kPageFace);
    // This is the name TWindowScale looks up with findChild for the Midi page's panel.
    panel->setObjectName(QStringLiteral("pnMidi"));

    auto newCaption = [&](const char* name, const char* text, int top) {
        QLabel* label = NewLabel(panel, name, QString::fromLatin1(text), 7, top);
        label->setFont(PanelFont(kCaptionPoints, true));
        SetTextColour(*label, QPalette::WindowText, kYellow);
        label->adjustSize();
        return label;
    };
    auto newList = [&](const char* name, int left, int top) {
        auto* list = new QListWidget(panel);
        list->setObjectName(QString::fromLatin1(name));
        // Each list is 85 high and ends before the next caption. For example, lbMidiIn runs from
        // 24 to 109, and Label2 starts at 114.
        list->setGeometry(left, top, 179, 85);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setFont(PanelFont(8, false));
        SetTextColour(*list, QPalette::Text, kNavy);
        // With no horizontal scroll bar, a long port name is elided on the right by WholeNameTips
        // rather than scrolled.
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->setTextElideMode(Qt::ElideRight);
        list->setItemDelegate(new WholeNameTips(list));
        return list;
    };
    auto newButton = [&](const char* name, const char* text, int top) {
        auto* button = new QPushButton(QString::fromLatin1(text), panel);
        button->setObjectName(QString::fromLatin1(name));
        button->setGeometry(9, top, 159, 29);
        button->setFont(PanelFont(kCaptionPoints, false));
        SetTextColour(*button, QPalette::ButtonText, kNavy);
        return button;
    };

    // The lists show five devices each, which leaves room below for what the instrument
    // finder says.
    Label1 = newCaption("Label1", "From <- DW6000 ", 8);
    lbMidiIn = newList("lbMidiIn", 2, 24);
    Label2 = newCaption("Label2", "To -> DW6000", 114);
    lbMidiOut = newList("lbMidiOut", 3, 130);
    Label3 = newCaption("Label3", "From <- BCR", 218);
    lbCtrlIn = newList("lbCtrlIn", 3, 236);
    Label6 = newCaption("Label6", "To -> BCR", 326);
    lbCtrlOut = newList("lbCtrlOut", 3, 342);
    bGetPatch = newButton("bGetPatch", "Get Patch From DW6000", 430);
    bLoadBCR = newButton("bLoadBCR", "Send Sysex to  BCR", 459);
    // This button is made like bGetPatch, 29 pixels below it, but it starts hidden.
    bLoadBCR->hide();
    // These three parts are each built on the Midi panel beneath the lists and buttons, and each
    // is given the window's dialogs.
    SynthChannel = new TSynthChannel(*panel, services.dialogs, this);
    // The finder gets callbacks instead of values: it reads portChoices and the synth's channel at
    // the moment it calls, so it sees their values then, not the ones at construction.
    Finder = new TInstrumentFinder(*panel, services.dialogs, services.midiServices,
                                   {[this] { return portChoices; }, [this] { ClosePorts(); },
                                    [this](const FoundPorts& found) { UseFoundPorts(found); },
                                    [this] { return Synth().Channel(); }},
                                   this);
    ControllerLoop = new TControllerLoop(*panel, services.dialogs, this);
}

void TfMidi::CreateLibPage() {
    // The Lib page has no inner panel; the page itself gets the colour. TWindowScale records
    // tsPatches directly, next to pnEdit and pnMidi.
    SetColours(*tsPatches, kPageFace, Qt::white);
    lbLib = new QTreeView(tsPatches);
    lbLib->setObjectName(QStringLiteral("lbLib"));
    ePatchName = new QLineEdit(tsPatches);
    ePatchName->setObjectName(QStringLiteral("ePatchName"));
    ePatchName->setPlaceholderText(QStringLiteral("Write name, press save"));
    bSavePatch = new QPushButton(QStringLiteral("Save Patch"), tsPatches);
    bSavePatch->setObjectName(QStringLiteral("bSavePatch"));
    // As with the donate button, the click reaches its handler through ConnectGuarded with the
    // window's dialogs.
    ConnectGuarded(services.dialogs, bSavePatch, &QPushButton::clicked, this,
                   [this] { bSavePatchClick(); });
}
