// Draws the program's artwork: the controller's front panel, the strip of the eight
// waveform pictures and the donate button. Run it by hand after changing a drawing and
// commit what it writes; the program embeds the files from assets/. From the repository
// root, after building:
//
//   QT_QPA_PLATFORM=offscreen <build>/tools/quorvin-make-assets assets
//
// It writes front_panel.jpg (at twice the window's design size), waveforms.bmp and
// donate.bmp into the folder given.

#include "widgets/panel_geometry.h"
#include "widgets/panel_paint.h"

#include <QColor>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLineF>
#include <QLinearGradient>
#include <QPainter>
#include <QPolygonF>
#include <QRadialGradient>
#include <QString>
#include <QTextStream>
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------------
// Front panel

constexpr int kPanelWidth = 946;
// Everything on the front panel is drawn in these design units. The image itself is this size
// times kPanelPictureScale.
constexpr int kPanelHeight = 763;
// Drawn at twice the window's design size: the window scales it down to the size it is
// shown at, and on a screen of twice the density shows it pixel for pixel.
constexpr int kPanelPictureScale = 2;
// Used only for front_panel.jpg; the two BMP files are written without a quality setting.
constexpr int kJpegQuality = 90;

// The column on the right: encoder groups, display, set-up keys, presets, user keys.
constexpr double kSideLeft = 735.0;
// kSideLeft and kSideRight are the ends of the side column's engraved dividers. kSideX0 and
// kSideX1 are the centres of its two key columns, and the group headings sit midway between them,
// at 833.
constexpr double kSideRight = 930.0;
constexpr double kSideX0 = 790.0;
constexpr double kSideX1 = 876.0;

// One key of the side column, centred at (x, y) in design units. Only key "1" is lit, and an empty
// caption draws no text under the key.
struct SideButton {
    double x;
    double y;
    const char* caption;
    bool lit;
};

// Listed in pairs, left column then right, from the top row to the bottom.
constexpr std::array<SideButton, 14> kSideButtons = {{
    {kSideX0, 92, "1", true},
    {kSideX1, 92, "2", false},
    {kSideX0, 140, "3", false},
    {kSideX1, 140, "4", false},
    {kSideX0, 300, "STORE", false},
    {kSideX1, 300, "LEARN", false},
    {kSideX0, 348, "EDIT", false},
    {kSideX1, 348, "EXIT", false},
    {kSideX0, 446, "<", false},
    {kSideX1, 446, ">", false},
    {kSideX0, 600, "", false},
    {kSideX1, 600, "", false},
    {kSideX0, 660, "", false},
    {kSideX1, 660, "", false},
}};

// A group heading, centred between the two side key columns at height y.
struct SideCaption {
    double y;
    const char* text;
};

constexpr std::array<SideCaption, 4> kSideCaptions = {{
    {64, "ENCODER GROUP"},
    {272, "SETUP"},
    {418, "PRESET"},
    {572, "USER"},
}};

// The 120x44 box of the preset display; DrawDisplay insets its digits from this box.
constexpr QRectF kDisplayRect{773, 196, 120, 44};

// The top and bottom stops of the body's vertical gradient.
const QColor kBodyTop{56, 58, 62};
const QColor kBodyBottom{38, 40, 43};
// The dark line and the light edge of each engraved groove.
const QColor kEngraveLight{78, 80, 85};
const QColor kEngraveDark{24, 25, 27};
const QColor kSilk{190, 192, 196};
const QColor kLedOn{255, 64, 40};

// The printing on the panel: bold, slightly spaced capitals.
QFont SilkFont(int pixelSize) {
    // Letter spacing grows with size. pixelSize / 8 adds 2.125 units between letters of the
    // 17-unit title and 1.125 units in the 9-unit captions.
    QFont font("DejaVu Sans");
    font.setPixelSize(pixelSize);
    font.setBold(true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, pixelSize / 8.0);
    return font;
}

// The whole image is filled dark first. Otherwise the corners outside the rounded face, inset 3
// units with radius 12, would keep whatever the new image held.
void DrawBody(QPainter& p) {
    QLinearGradient face(0, 0, 0, kPanelHeight);
    face.setColorAt(0, kBodyTop);
    face.setColorAt(1, kBodyBottom);
    p.fillRect(0, 0, kPanelWidth, kPanelHeight, QColor(20, 21, 23));
    p.setPen(QPen(QColor(14, 14, 15), 2));
    p.setBrush(face);
    p.drawRoundedRect(QRectF(3, 3, kPanelWidth - 6, kPanelHeight - 6), 12, 12);
}

// A groove in the aluminium: dark line with a light edge below or right of it.
void DrawEngravedLine(QPainter& p, QPointF from, QPointF to) {
    // Only horizontal and vertical lines are passed in. Equal y means horizontal, which moves the
    // light line one unit down; any other line moves it one unit right.
    const bool horizontal = from.y() == to.y();
    const QPointF shift = horizontal ? QPointF(0, 1) : QPointF(1, 0);
    p.setPen(QPen(kEngraveDark, 1));
    p.drawLine(from, to);
    p.setPen(QPen(kEngraveLight, 1));
    p.drawLine(from + shift, to + shift);
}

void DrawPanelLines(QPainter& p) {
    // Antialiasing is off so the one-unit lines fill whole pixels instead of blurring across two.
    // It is switched back on because MakeFrontPanel draws everything else antialiased.
    p.setRenderHint(QPainter::Antialiasing, false);
    DrawEngravedLine(p, {14, 270}, {714, 270});
    DrawEngravedLine(p, {722, 14}, {722, kPanelHeight - 15});
    DrawEngravedLine(p, {kSideLeft, 176}, {kSideRight, 176});
    DrawEngravedLine(p, {kSideLeft, 396}, {kSideRight, 396});
    DrawEngravedLine(p, {kSideLeft, 546}, {kSideRight, 546});
    p.setRenderHint(QPainter::Antialiasing, true);
}

void DrawScrew(QPainter& p, QPointF centre) {
    // Moving the gradient centre up and left of the head puts the highlight there. The head has
    // radius 5, and the slot runs diagonally across it.
    QRadialGradient head(centre - QPointF(1.5, 1.5), 6);
    head.setColorAt(0, QColor(150, 152, 156));
    head.setColorAt(1, QColor(60, 62, 65));
    p.setPen(QPen(QColor(20, 20, 22), 1));
    p.setBrush(head);
    p.drawEllipse(centre, 5, 5);
    p.setPen(QPen(QColor(30, 30, 32), 1.4));
    p.drawLine(centre + QPointF(-3, -3), centre + QPointF(3, 3));
}

void DrawTitle(QPainter& p) {
    p.setPen(kSilk);
    p.setFont(SilkFont(17));
    p.drawText(QRectF(26, 16, 400, 26), Qt::AlignLeft | Qt::AlignVCenter, "ROTARY CONTROLLER");
}

// A ribbed plastic knob. Its pointer is the window's to paint, turned to the value it
// shows.
void DrawKnob(QPainter& p, QPointF centre) {
    // The shadow is a translucent disc one unit larger than the knob, shifted down and right, and
    // painted first so the knob covers most of it.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 90));
    p.drawEllipse(centre + QPointF(1.5, 2.5), kKnobRadius + 1, kKnobRadius + 1);

    QLinearGradient skirt(centre - QPointF(0, kKnobRadius), centre + QPointF(0, kKnobRadius));
    skirt.setColorAt(0, QColor(70, 71, 74));
    skirt.setColorAt(1, QColor(22, 22, 24));
    p.setPen(QPen(QColor(12, 12, 13), 1));
    p.setBrush(skirt);
    p.drawEllipse(centre, kKnobRadius, kKnobRadius);

    p.setPen(QPen(QColor(16, 16, 17), 1));
    // 32 ribs. Angle 0 gives the direction (0, -1), straight up, and because y grows downward,
    // rising angles go clockwise. Each rib runs from 82% of the radius to half a unit inside the
    // rim.
    for (int i = 0; i < 32; ++i) {
        const double a = 2 * std::numbers::pi * i / 32;
        const QPointF dir(std::sin(a), -std::cos(a));
        p.drawLine(centre + dir * (kKnobRadius * 0.82), centre + dir * (kKnobRadius - 0.5));
    }

    // The cap covers the inner 76% of the knob, which leaves the ribbed band visible. Its gradient
    // centre is moved up and left for a highlight.
    const double capRadius = kKnobRadius * 0.76;
    QRadialGradient cap(centre - QPointF(4, 5), capRadius * 1.6);
    cap.setColorAt(0, QColor(86, 87, 91));
    cap.setColorAt(1, QColor(34, 34, 37));
    p.setPen(QPen(QColor(18, 18, 19), 1));
    p.setBrush(cap);
    p.drawEllipse(centre, capRadius, capRadius);
}

// The text is centred in a 120x16 box around centre.
void DrawCaption(QPainter& p, QPointF centre, const QString& text) {
    p.setPen(kSilk);
    p.setFont(SilkFont(9));
    p.drawText(QRectF(centre.x() - 60, centre.y() - 8, 120, 16), Qt::AlignCenter, text);
}

// Segments a to g of the characters the display shows, bit 0 = a (top), clockwise, g the middle
// bar.
unsigned SegmentsOf(char c) {
    // For example, 'P' is 0b1110011: bits 0, 1, 4, 5 and 6, which are segments a, b, e, f and g.
    // Any other character, such as the space in "P 01", lights nothing, but its segments are still
    // drawn faintly.
    switch (c) {
    case '0':
        return 0b0111111;
    case '1':
        return 0b0000110;
    case 'P':
        return 0b1110011;
    default:
        return 0;
    }
}

// One slanted seven-segment digit in the cell; unlit segments stay faintly visible.
void DrawSegmentDigit(QPainter& p, const QRectF& cell, char c) {
    const double w = cell.width();
    const double h = cell.height();
    const double t = w * 0.16; // segment thickness
    constexpr double kSlant = 0.12;
    // Each segment as a line from one corner of the digit to another, corners in units of
    // the cell: (0,0) top left, (1,1) bottom right.
    static constexpr std::array<std::array<double, 4>, 7> kSegments = {{
        {0, 0, 1, 0},     // a
        {1, 0, 1, 0.5},   // b
        {1, 0.5, 1, 1},   // c
        {0, 1, 1, 1},     // d
        {0, 0.5, 0, 1},   // e
        {0, 0, 0, 0.5},   // f
        {0, 0.5, 1, 0.5}, // g
    }};
    // Maps corner (u, v) into the cell, inset by t across and by t/2 down. The slant offset is
    // largest at the top (v 0) and zero at the bottom (v 1), so the digit leans right.
    const auto at = [&](double u, double v) {
        return QPointF(cell.left() + t + u * (w - 2 * t) + (1 - v) * kSlant * w,
                       cell.top() + t / 2 + v * (h - t));
    };
    const unsigned lit = SegmentsOf(c);
    for (int s = 0; s < 7; ++s) {
        const auto& seg = kSegments[s];
        const QPointF from = at(seg[0], seg[1]);
        const QPointF to = at(seg[2], seg[3]);
        // Both ends of each segment are pulled in by 0.55 t so that the round caps of neighbouring
        // segments do not merge. Every segment in the table joins two different corners, so the
        // length it divides by is never zero.
        const QPointF gap = (to - from) * (t * 0.55 / QLineF(from, to).length());
        // Bit s of the mask selects segment s in table order. Unlit segments are drawn dark red,
        // which keeps them faintly visible.
        p.setPen(QPen(lit & (1u << s) ? QColor(255, 52, 32) : QColor(58, 12, 10), t, Qt::SolidLine,
                      Qt::RoundCap));
        p.drawLine(from + gap, to - gap);
    }
}

// The four-character LED display showing the preset number.
void DrawDisplay(QPainter& p, const QRectF& rect, const char (&text)[5]) {
    p.setPen(QPen(QColor(14, 14, 15), 2));
    p.setBrush(QColor(26, 6, 6));
    p.drawRoundedRect(rect, 3, 3);
    // The digit area is the box less 10 units on the left, 8 on the right and 7 at the top and
    // bottom. That makes 102x30, so each of the four cells is 25.5 units wide and is drawn 4 units
    // narrower to leave a gap.
    const QRectF digits = rect.adjusted(10, 7, -8, -7);
    const double cellWidth = digits.width() / 4;
    for (int i = 0; i < 4; ++i) {
        DrawSegmentDigit(
            p, QRectF(digits.left() + i * cellWidth, digits.top(), cellWidth - 4, digits.height()),
            text[i]);
    }
}

// A small LED with its caption, lit.
void DrawPowerLed(QPainter& p, QPointF centre) {
    // The glow has radius 7 and fades to fully transparent at its rim; the solid LED of radius 2.8
    // sits on top of it.
    QRadialGradient glow(centre, 7);
    glow.setColorAt(0, QColor(255, 90, 60, 170));
    glow.setColorAt(1, QColor(255, 40, 20, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(centre, 7, 7);
    p.setBrush(kLedOn);
    p.drawEllipse(centre, 2.8, 2.8);
    p.setPen(kSilk);
    p.setFont(SilkFont(9));
    // The caption box ends 10 units left of the LED, and the text is right-aligned against that
    // end.
    p.drawText(QRectF(centre.x() - 70, centre.y() - 8, 60, 16), Qt::AlignRight | Qt::AlignVCenter,
               "POWER");
}

// Every ring dark and every key unlit: the window lights them as the controller does.
void DrawControlColumns(QPainter& p) {
    // Each encoder row gets its dark ring first, with the knob drawn over it. Every other row gets
    // an unlit key of the shared key size.
    for (int row = 0; row < static_cast<int>(kPanelRows.size()); ++row) {
        const PanelRow& r = kPanelRows[row];
        for (int k = 0; k < kPanelColumns; ++k) {
            const QPointF centre(PanelColumnCentre(k), r.centreY);
            if (r.kind == PanelControl::Encoder) {
                PaintLedRing(p, centre, 0, true);
                DrawKnob(p, centre);
            } else {
                PaintButton(p, centre, false, kButtonWidth, kButtonHeight);
            }
        }
    }
}

void DrawSideColumn(QPainter& p) {
    for (const SideCaption& c : kSideCaptions) {
        DrawCaption(p, {(kSideX0 + kSideX1) / 2, c.y}, c.text);
    }
    for (const SideButton& b : kSideButtons) {
        // Side keys are drawn 52x26, with their captions centred 24 units below the key's centre.
        PaintButton(p, {b.x, b.y}, b.lit, 52, 26);
        if (*b.caption != '\0') {
            DrawCaption(p, {b.x, b.y + 24}, b.caption);
        }
    }
    DrawDisplay(p, kDisplayRect, "P 01");
    // The power LED sits 30 units right of the second key column, near the top edge.
    DrawPowerLed(p, {kSideX1 + 30, 29});
}

// The image is twice the design size, and scaling the painter lets every drawing function work in
// design units. Each step paints over the ones before it. The body comes first and the screws sit
// 14 units in from each corner.
QImage MakeFrontPanel() {
    QImage image(kPanelWidth * kPanelPictureScale, kPanelHeight * kPanelPictureScale,
                 QImage::Format_RGB32);
    QPainter p(&image);
    p.scale(kPanelPictureScale, kPanelPictureScale);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    DrawBody(p);
    DrawPanelLines(p);
    for (const QPointF at :
         {QPointF(14, 14), QPointF(kPanelWidth - 14, 14), QPointF(14, kPanelHeight - 14),
          QPointF(kPanelWidth - 14, kPanelHeight - 14)}) {
        DrawScrew(p, at);
    }
    DrawTitle(p);
    DrawControlColumns(p);
    DrawSideColumn(p);
    return image;
}

// ---------------------------------------------------------------------------------------
// Waveform strip

constexpr int kFrameWidth = 180;
constexpr int kFrameHeight = 100;

// Partial number and relative level; all partials start at phase 0.
using Recipe = std::vector<std::pair<int, double>>;

// The saw wave has partials 1 to 16 at level 1/n, and the square wave has the odd partials up to
// 15 at level 1/n. The order of this list is the order of the frames, left to right, in the strip.
std::vector<Recipe> WaveRecipes() {
    Recipe saw;
    for (int n = 1; n <= 16; ++n) {
        saw.emplace_back(n, 1.0 / n);
    }
    Recipe square;
    for (int n = 1; n <= 15; n += 2) {
        square.emplace_back(n, 1.0 / n);
    }
    return {
        saw,
        {{1, 1.0}, {2, 0.5}, {3, 0.6}, {4, 0.25}, {5, 0.4}, {6, 0.15}, {7, 0.2}, {8, 0.1}},
        {{1, 1.0}, {2, 0.7}, {3, 0.35}, {4, 0.3}, {5, 0.12}, {6, 0.1}, {7, 0.05}},
        {{1, 1.0}, {2, 0.2}, {3, 0.05}, {7, 0.15}, {8, 0.1}},
        square,
        {{1, 0.6}, {2, 1.0}, {3, 0.8}, {4, 0.5}, {5, 0.35}, {6, 0.25}, {7, 0.15}},
        {{1, 0.4},
         {2, 0.8},
         {3, 1.0},
         {4, 0.7},
         {5, 0.6},
         {6, 0.45},
         {7, 0.35},
         {8, 0.3},
         {9, 0.2}},
        {{1, 1.0}, {3, 0.5}, {5, 0.45}, {8, 0.3}, {11, 0.25}},
    };
}

// Phase 0 to 1 covers one period. Every recipe gives 0 at phase 0, because all its partials are
// sines.
double Evaluate(const Recipe& recipe, double phase) {
    double sum = 0;
    for (const auto& [n, level] : recipe) {
        sum += level * std::sin(2 * std::numbers::pi * n * phase);
    }
    return sum;
}

void DrawWaveFrame(QPainter& p, const QRect& frame, const Recipe& recipe) {
    p.fillRect(frame, Qt::white);
    const double midY = frame.top() + kFrameHeight / 2.0;
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QColor(205, 205, 205));
    p.drawLine(frame.left() + 1, frame.top() + kFrameHeight / 2, frame.right() - 1,
               frame.top() + kFrameHeight / 2);

    // Eight samples per pixel. The extra sample includes both ends of the period, so the trace
    // spans the full frame width.
    constexpr int kSamples = kFrameWidth * 8;
    std::vector<double> wave(kSamples + 1);
    double peak = 0;
    for (int i = 0; i <= kSamples; ++i) {
        wave[i] = Evaluate(recipe, static_cast<double>(i) / kSamples);
        peak = std::max(peak, std::abs(wave[i]));
    }
    // Scaled so the largest swing reaches 80% of half the height, 40 pixels from the midline,
    // whatever the levels add up to. For example, a peak of 2 gives a scale of 20.
    const double scale = 0.8 * (kFrameHeight / 2.0) / peak;
    QPolygonF trace;
    for (int i = 0; i <= kSamples; ++i) {
        trace << QPointF(frame.left() + static_cast<double>(i) * kFrameWidth / kSamples,
                         midY - wave[i] * scale);
    }
    p.setRenderHint(QPainter::Antialiasing, true);
    // The 2-pixel stroke is clipped to the frame so that it cannot spill into the neighbouring
    // frames.
    p.setClipRect(frame);
    p.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    p.drawPolyline(trace);
    p.setClipping(false);

    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QColor(128, 128, 128));
    p.setBrush(Qt::NoBrush);
    // Shrinking the rectangle by one puts the outline on the frame's own last column and row
    // rather than on the next frame's first.
    p.drawRect(frame.adjusted(0, 0, -1, -1));
}

QImage MakeWaveformStrip() {
    const std::vector<Recipe> recipes = WaveRecipes();
    // Eight recipes of 180 pixels each make a strip 1440 pixels wide.
    QImage image(kFrameWidth * static_cast<int>(recipes.size()), kFrameHeight,
                 QImage::Format_RGB32);
    QPainter p(&image);
    for (int k = 0; k < static_cast<int>(recipes.size()); ++k) {
        DrawWaveFrame(p, QRect(k * kFrameWidth, 0, kFrameWidth, kFrameHeight), recipes[k]);
    }
    return image;
}

// ---------------------------------------------------------------------------------------
// Donate button

QImage MakeDonateButton() {
    QImage image(93, 27, QImage::Format_RGB32);
    image.fill(QColor(240, 240, 240));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel offset puts the 1-pixel antialiased outline on pixel centres, which is why
    // the image is one pixel larger than the button.
    const QRectF button(0.5, 0.5, 92, 26);
    QLinearGradient fill(button.topLeft(), button.bottomLeft());
    fill.setColorAt(0, QColor(255, 196, 90));
    fill.setColorAt(0.5, QColor(255, 150, 30));
    fill.setColorAt(1, QColor(232, 112, 8));
    p.setPen(QPen(QColor(176, 84, 0), 1));
    p.setBrush(fill);
    p.drawRoundedRect(button, 11, 11);

    QFont font("DejaVu Sans");
    font.setPixelSize(15);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(150, 66, 0));
    // The darker copy is drawn first, one pixel down and right, and the white text on top of it
    // reads as raised.
    p.drawText(button.translated(1, 1), Qt::AlignCenter, "Donate");
    p.setPen(Qt::white);
    p.drawText(button, Qt::AlignCenter, "Donate");
    return image;
}

// A quality of -1 leaves Qt's default. On failure the path is reported on stderr.
bool Write(const QImage& image, const QString& path, const char* format, int quality = -1) {
    if (!image.save(path, format, quality)) {
        QTextStream(stderr) << "cannot write " << path << "\n";
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char* argv[]) {
    // Created before any drawing, because fonts and text painting need a GUI application object.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        QTextStream(stderr) << "usage: quorvin-make-assets <output folder>\n";
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // The && chain stops at the first failed write, so later files are not written. The exit code
    // is 1 in that case and 2 for a wrong argument count.
    const bool ok = Write(MakeFrontPanel(), out.filePath("front_panel.jpg"), "JPG", kJpegQuality) &&
                    Write(MakeWaveformStrip(), out.filePath("waveforms.bmp"), "BMP") &&
                    Write(MakeDonateButton(), out.filePath("donate.bmp"), "BMP");
    return ok ? 0 : 1;
}
