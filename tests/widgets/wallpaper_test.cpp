/*
 * Tests where the wallpaper panel places its tiles, how wide its border is, what a rendered panel
 * shows, and how JPEG data is decoded or refused. The pictures have one marked corner pixel, so
 * CornersIn on a rendered panel finds where each tile landed. ShowsPictureAt tells picture pixels
 * apart from bevel or panel colour. The JPEG cases encode a known image with JpegBytes, then
 * decode it whole, cut short or altered. The loading cases check that a failed load throws
 * EJpegError and keeps the previous picture.
 */
#include "render.h"
#include "support/error_of.h"
#include "widgets/jpeg_loader.h"
#include "widgets/wallpaper.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

const QRgb kTileCorner = qRgb(255, 0, 0);
const QRgb kTileBody = qRgb(0, 200, 0);

// A picture whose top-left pixel marks where each tile was drawn.
QImage MarkedPicture(int width, int height) {
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(kTileBody);
    picture.setPixel(0, 0, kTileCorner);
    return picture;
}

// Scans x in the outer loop and y in the inner one, so corners come out column by column. The
// expected lists below are built in the same order, because EXPECT_EQ compares the vectors element
// by element.
std::vector<TilePos> CornersIn(const QImage& image) {
    std::vector<TilePos> corners;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (image.pixel(x, y) == kTileCorner) {
                corners.push_back({x, y});
            }
        }
    }
    return corners;
}

bool ShowsPictureAt(const QImage& image, int x, int y) {
    const QRgb p = image.pixel(x, y);
    return p == kTileBody || p == kTileCorner;
}

// Encodes in memory at quality 95. A failed save records a test failure but still returns whatever
// bytes were written.
QByteArray JpegBytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "JPG", 95));
    return bytes;
}

QImage PlainPicture(int width, int height, QColor colour) {
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

} // namespace

// The inner area is the client size less b on each side, and each axis gets its whole-tile count
// plus one. For 102x52 with b 1 the inner area is 100x50: 100/30 is 3, plus 1 gives columns at x
// 1, 31, 61 and 91; 50/20 is 2, plus 1 gives rows at 1, 21 and 41, so there are 12 tiles ending at
// (91, 41). The inner 90x40 of a 92x42 client still gets 12 tiles. A 10x10 client with b 7, or a
// zero-width picture, gives none.
TEST(WallpaperTiles, OneMoreTileThanFitsWhole) {
    struct Case {
        int clientWidth, clientHeight, b, pw, ph;
        size_t count;
        TilePos last;
    };
    for (const Case c : {
             Case{946, 758, 1, 946, 763, 1, {1, 1}},
             Case{102, 52, 1, 30, 20, 12, {91, 41}},
             Case{92, 42, 1, 30, 20, 12, {91, 41}},
             Case{20, 20, 7, 30, 20, 1, {7, 7}},
             Case{10, 10, 7, 30, 20, 0, {}},
             Case{100, 100, 0, 0, 20, 0, {}},
         }) {
        SCOPED_TRACE(testing::Message() << c.clientWidth << "x" << c.clientHeight << " b " << c.b
                                        << " picture " << c.pw << "x" << c.ph);
        const std::vector<TilePos> tiles =
            WallpaperTiles(c.clientWidth, c.clientHeight, c.b, c.pw, c.ph);
        ASSERT_EQ(tiles.size(), c.count);
        if (c.count > 0) {
            EXPECT_EQ(tiles.front(), (TilePos{c.b, c.b}));
            EXPECT_EQ(tiles.back(), c.last);
        }
    }
}

// The result is the border width plus the bevel width once for each bevel that is not bvNone.
// bvSpace counts like a drawn bevel. So (3, bvRaised, bvLowered, 2) gives 3 + 2 + 2 = 7.
TEST(WallpaperTiles, BorderSum) {
    EXPECT_EQ(WallpaperBorder(0, bvRaised, bvNone, 1), 1);
    EXPECT_EQ(WallpaperBorder(3, bvRaised, bvLowered, 2), 7);
    EXPECT_EQ(WallpaperBorder(3, bvNone, bvNone, 2), 3);
    EXPECT_EQ(WallpaperBorder(0, bvNone, bvSpace, 4), 4);
}

TEST(Wallpaper, Defaults) {
    TWallpaper panel;
    EXPECT_EQ(panel.BevelOuter(), bvRaised);
    EXPECT_EQ(panel.BevelInner(), bvNone);
    EXPECT_EQ(panel.BevelWidth(), 1);
    EXPECT_EQ(panel.BorderWidth(), 0);
    EXPECT_TRUE(panel.Wallpaper().isNull());
}

// With the default single raised bevel, the inner area runs from 1 to one pixel short of the right
// and bottom edges. Tiles are cut at that edge. Tiles that start on the bevel, such as x 91 in the
// 92-wide panel, vanish, so six corners show instead of the twelve that WallpaperTiles returns.
TEST(Wallpaper, TilesClippedToTheInnerArea) {
    struct Case {
        const char* name;
        QSize panel;
        QSize picture;
        std::vector<TilePos> corners; // visible tile corners
        QPoint lastInside;            // the inner area's bottom-right pixel, covered by the picture
        QPoint outside;               // the bevel just beyond it, which the picture must not cover
    };
    std::vector<TilePos> twelve;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 3; ++j) {
            twelve.push_back({1 + 30 * i, 1 + 20 * j});
        }
    }
    std::vector<TilePos> six;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 2; ++j) {
            six.push_back({1 + 30 * i, 1 + 20 * j});
        }
    }
    for (const Case& c : {
             Case{"window", {946, 758}, {946, 763}, {{1, 1}}, {944, 756}, {945, 757}},
             Case{"partTiles", {102, 52}, {30, 20}, twelve, {100, 50}, {101, 51}},
             Case{"tilesWhollyOutside", {92, 42}, {30, 20}, six, {90, 40}, {91, 41}},
         }) {
        SCOPED_TRACE(c.name);
        TWallpaper panel;
        panel.resize(c.panel);
        panel.SetWallpaper(MarkedPicture(c.picture.width(), c.picture.height()));
        const QImage image = Render(panel);
        EXPECT_EQ(CornersIn(image), c.corners);
        EXPECT_FALSE(ShowsPictureAt(image, c.outside.x(), c.outside.y()));
        EXPECT_FALSE(ShowsPictureAt(image, 0, 0));
        EXPECT_TRUE(ShowsPictureAt(image, c.lastInside.x(), c.lastInside.y()));
    }
}

// A border of 3 plus two bevels of 2 gives 7. The first tile therefore starts at (7, 7), and the
// inner area ends at 60 - 7 - 1 = 52 across and 40 - 7 - 1 = 32 down.
TEST(Wallpaper, BevelsAndBorderPushTheTilesIn) {
    TWallpaper panel;
    panel.resize(60, 40);
    panel.SetBevelOuter(bvRaised);
    panel.SetBevelInner(bvLowered);
    panel.SetBevelWidth(2);
    panel.SetBorderWidth(3);
    panel.SetWallpaper(MarkedPicture(30, 20));
    const QImage image = Render(panel);
    const std::vector<TilePos> corners = CornersIn(image);
    ASSERT_FALSE(corners.empty());
    EXPECT_EQ(corners.front(), (TilePos{7, 7}));
    EXPECT_FALSE(ShowsPictureAt(image, 6, 6));
    EXPECT_FALSE(ShowsPictureAt(image, 53, 33));
    EXPECT_TRUE(ShowsPictureAt(image, 52, 32));
}

// A null image and a zero-width image both count as no picture. The centre shows the panel colour
// and the corner shows the bevel.
TEST(Wallpaper, WithoutAPicturePaintsOnlyThePanel) {
    for (const QImage& picture : {QImage(), QImage(0, 20, QImage::Format_RGB32)}) {
        TWallpaper panel;
        panel.resize(50, 30);
        panel.SetColor(QColor(10, 20, 30));
        panel.SetWallpaper(picture);
        const QImage image = Render(panel);
        EXPECT_EQ(image.pixel(25, 15), qRgb(10, 20, 30));
        EXPECT_NE(image.pixel(0, 0), qRgb(10, 20, 30));
    }
}

TEST(Wallpaper, NewPictureReplacesTheTiles) {
    TWallpaper panel;
    panel.resize(50, 30);
    panel.SetWallpaper(PlainPicture(10, 10, Qt::blue));
    EXPECT_EQ(Render(panel).pixel(25, 15), qRgb(0, 0, 255));
    panel.SetWallpaper(PlainPicture(10, 10, Qt::yellow));
    EXPECT_EQ(Render(panel).pixel(25, 15), qRgb(255, 255, 0));
}

// The two halves get different colours, so both channel order and pixel position are checked. Each
// channel may be off by up to 8 because JPEG is lossy. The grey part checks that a one-channel
// JPEG decodes with its grey level in red.
TEST(JpegLoader, DecodesWhatWasEncoded) {
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(QColor(200, 40, 40));
    for (int x = 20; x < 40; ++x) {
        for (int y = 0; y < 30; ++y) {
            picture.setPixel(x, y, qRgb(30, 60, 220));
        }
    }
    const QImage decoded = DecodeJpeg(JpegBytes(picture));
    ASSERT_EQ(decoded.size(), QSize(40, 30));
    const auto near = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) <= 8 && std::abs(qGreen(a) - qGreen(b)) <= 8 &&
               std::abs(qBlue(a) - qBlue(b)) <= 8;
    };
    EXPECT_TRUE(near(decoded.pixel(5, 15), qRgb(200, 40, 40)));
    EXPECT_TRUE(near(decoded.pixel(35, 15), qRgb(30, 60, 220)));

    QImage grey(16, 16, QImage::Format_Grayscale8);
    grey.fill(128);
    const QImage greyDecoded = DecodeJpeg(JpegBytes(grey));
    EXPECT_NEAR(qRed(greyDecoded.pixel(8, 8)), 128, 4);
}

TEST(JpegLoader, DamagedDataIsAnError) {
    QImage picture(64, 48, QImage::Format_RGB32);
    for (int x = 0; x < 64; ++x) {
        for (int y = 0; y < 48; ++y) {
            picture.setPixel(x, y, qRgb(x * 4, y * 5, (x * y) & 0xFF));
        }
    }
    const QByteArray good = JpegBytes(picture);
    // Byte 0 belongs to the start-of-image marker, so zeroing it breaks the data from the first
    // byte on.
    QByteArray badHeader = good;
    badHeader[0] = 0;
    QByteArray badMarker = good;
    badMarker[3] = 0x01; // the first segment's marker
    // A PNG of the same picture is well-formed data in another format, and it must still be
    // refused.
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
    }
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    for (const Case& c : {
             Case{"empty", QByteArray()},
             Case{"headerOnly", good.left(20)},
             Case{"truncatedScan", good.left(good.size() / 2)},
             Case{"missingEnd", good.left(good.size() - 2)},
             Case{"badStartOfImage", badHeader},
             Case{"badSegmentMarker", badMarker},
             Case{"png", png},
         }) {
        SCOPED_TRACE(c.name);
        const std::string lead = "Cannot decode JPEG picture: ";
        const std::string message = ErrorOf<EJpegError>([&] { DecodeJpeg(c.bytes); });
        // rfind with position 0 can match only at the start, so this is a prefix check. The next
        // line also requires some detail after the lead.
        EXPECT_EQ(message.rfind(lead, 0), 0u) << message;
        EXPECT_GT(message.size(), lead.size()) << message;
    }
}

// A failed load throws and leaves the wallpaper as it was. The first time it stays null, so the
// panel still paints its plain colour. After the good load it keeps the 20x20 picture.
TEST(Wallpaper, CorruptJpegKeepsThePanelPlain) {
    TWallpaper panel;
    panel.resize(50, 30);
    panel.SetColor(QColor(10, 20, 30));
    const QByteArray good = JpegBytes(PlainPicture(20, 20, Qt::white));
    EXPECT_THROW(panel.LoadWallpaperJpeg(good.left(good.size() / 2)), EJpegError);
    EXPECT_TRUE(panel.Wallpaper().isNull());
    EXPECT_EQ(Render(panel).pixel(25, 15), qRgb(10, 20, 30));

    panel.LoadWallpaperJpeg(good);
    EXPECT_EQ(panel.Wallpaper().size(), QSize(20, 20));
    EXPECT_THROW(panel.LoadWallpaperJpeg(QByteArray("not a picture")), EJpegError);
    EXPECT_EQ(panel.Wallpaper().size(), QSize(20, 20));
}

// The error for a missing file must contain its path, and the picture loaded earlier stays in
// place.
TEST(Wallpaper, LoadsAFileAndNamesItOnFailure) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString good = dir.filePath("panel.jpg");
    ASSERT_TRUE(PlainPicture(12, 8, Qt::white).save(good, "JPG"));
    TWallpaper panel;
    panel.LoadWallpaperFile(good);
    EXPECT_EQ(panel.Wallpaper().size(), QSize(12, 8));

    const QString missing = dir.filePath("missing.jpg");
    EXPECT_THAT(ErrorOf<EJpegError>([&] { panel.LoadWallpaperFile(missing); }),
                testing::HasSubstr(missing.toStdString()));
    EXPECT_EQ(panel.Wallpaper().size(), QSize(12, 8));
}
