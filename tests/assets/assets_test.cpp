#include "widgets/panel_geometry.h"

#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

// The pictures are resources of a static library; registering them keeps the linker
// from dropping them. Outside any namespace, where the resource's function lives.
static int RegisterAssets() {
    Q_INIT_RESOURCE(window_assets);
    return 0;
}
[[maybe_unused]] static const int kAssetsRegistered = RegisterAssets();

namespace {

// Bits per pixel from the BMP header: QImage loads 24-bit files as 32-bit images, so the
// depth the window relies on is read from the file itself.
int BmpBitsPerPixel(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QByteArray header = file.read(30);
    if (header.size() < 30 || !header.startsWith("BM")) {
        return -1;
    }
    return static_cast<unsigned char>(header[28]) | static_cast<unsigned char>(header[29]) << 8;
}

// Drawn at twice the panel's size, for screens of twice the density.
constexpr int kPictureScale = 2;

TEST(Assets, FrontPanelIsAJpegOfTwiceThePanelSize) {
    QFile file(":/assets/front_panel.jpg");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(2) == QByteArray("\xFF\xD8", 2));
    const QImage panel(":/assets/front_panel.jpg");
    EXPECT_EQ(panel.size(), QSize(946, 763) * kPictureScale);
}

// The window lights the controls as the controller does; the picture under them holds
// every ring LED and every key of the control columns dark, or a light would stay on
// whatever the controller shows.
TEST(Assets, FrontPanelHoldsEveryRingAndKeyDark) {
    const QImage panel(":/assets/front_panel.jpg");
    ASSERT_FALSE(panel.isNull());
    const auto lit = [&](QPointF at) {
        const QColor c = panel.pixelColor((at * kPictureScale).toPoint());
        return c.red() > 140 && c.red() > c.green() + 60;
    };
    for (const PanelRow& row : kPanelRows) {
        for (int k = 0; k < kPanelColumns; ++k) {
            const QPointF centre(PanelColumnCentre(k), row.centreY);
            SCOPED_TRACE(testing::Message() << "control at " << centre.x() << ", " << centre.y());
            if (row.kind == PanelControl::Button) {
                EXPECT_FALSE(lit(centre));
                continue;
            }
            for (int i = 0; i < kRingLeds; ++i) {
                const double angle = RingLedDegrees(i, kRingLeds) * std::numbers::pi / 180.0;
                EXPECT_FALSE(lit(centre + QPointF(std::sin(angle), -std::cos(angle)) * kRingRadius))
                    << "LED " << i;
            }
        }
    }
}

TEST(Assets, WaveformStripHoldsEightDifferentFrames) {
    EXPECT_EQ(BmpBitsPerPixel(":/assets/waveforms.bmp"), 24);
    const QImage strip(":/assets/waveforms.bmp");
    ASSERT_EQ(strip.size(), QSize(1440, 100));
    for (int k = 0; k + 1 < 8; ++k) {
        EXPECT_NE(strip.copy(180 * k, 0, 180, 100), strip.copy(180 * (k + 1), 0, 180, 100))
            << "frame " << k;
    }
}

TEST(Assets, DonateButtonIsTwentyFourBit) {
    EXPECT_EQ(BmpBitsPerPixel(":/assets/donate.bmp"), 24);
    EXPECT_EQ(QImage(":/assets/donate.bmp").size(), QSize(93, 27));
}

} // namespace
