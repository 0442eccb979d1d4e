#include "widgets/design_scale.h"

#include <QLabel>
#include <QToolButton>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(FitDesign, KeepsTheProportionsAndCentresTheSpareStrips) {
    struct Case {
        QSize area;
        DesignFit fit;
    };
    const QSize design(100, 50);
    const Case cases[] = {
        {{100, 50}, {1.0, {0, 0}}},   {{200, 100}, {2.0, {0, 0}}},
        {{300, 100}, {2.0, {50, 0}}},                           // wider: strips left and right
        {{200, 200}, {2.0, {0, 50}}},                           // taller: strips above and below
        {{90, 45}, {0.9, {0, 0}}},    {{0, 50}, {1.0, {0, 0}}}, // no area: left as designed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.area.width() << "x" << c.area.height());
        const DesignFit fit = FitDesign(design, c.area);
        EXPECT_DOUBLE_EQ(fit.factor, c.fit.factor);
        EXPECT_EQ(fit.origin, c.fit.origin);
    }
}

// Edges that meet in the design meet at every factor.
TEST(ScaleRect, RoundsEachEdgeSoNeighboursStillMeet) {
    for (const double factor : {0.9, 1.0, 1.37, 2.0}) {
        SCOPED_TRACE(factor);
        const QRect left = ScaleRect(QRect(3, 5, 17, 9), factor);
        const QRect right = ScaleRect(QRect(20, 5, 11, 9), factor);
        EXPECT_EQ(left.right() + 1, right.left());
        EXPECT_EQ(left.top(), right.top());
    }
    EXPECT_EQ(ScaleRect(QRect(10, 20, 30, 40), 1.5), QRect(15, 30, 45, 60));
}

// A host holding a surface laid out at 100 by 50: a placed box, a label sized to its
// text, and a button with an icon.
class DesignScaleTest : public testing::Test {
protected:
    DesignScaleTest() {
        host.resize(100, 50);
        surface = new QWidget(&host);
        surface->setGeometry(0, 0, 100, 50);
        QFont font = surface->font();
        font.setPointSize(10);
        surface->setFont(font);
        box = new QWidget(surface);
        box->setGeometry(10, 10, 20, 10);
        label = new QLabel(QStringLiteral("Caption"), surface);
        label->adjustSize();
        label->move(40, 20);
        button = new QToolButton(surface);
        button->setGeometry(70, 30, 20, 12);
        button->setIconSize(QSize(16, 10));
        scale = new TDesignScale(host, *surface, QSize(100, 50));
        scale->Record({});
        // Qt holds back a hidden widget's resize events until it is shown.
        host.show();
    }

    QWidget host;
    QWidget* surface;
    QWidget* box;
    QLabel* label;
    QToolButton* button;
    TDesignScale* scale;
};

TEST_F(DesignScaleTest, AResizedHostShowsTheDesignScaledAndCentred) {
    int rescaled = 0;
    scale->OnRescale([&](const DesignFit&) { ++rescaled; });
    host.resize(300, 100);
    EXPECT_EQ(surface->geometry(), QRect(0, 0, 300, 100));
    EXPECT_EQ(box->geometry(), QRect(70, 20, 40, 20));
    EXPECT_DOUBLE_EQ(surface->font().pointSizeF(), 20);
    EXPECT_DOUBLE_EQ(label->font().pointSizeF(), 20) << "inherited";
    EXPECT_EQ(label->size(), label->sizeHint()) << "sized to its text";
    EXPECT_EQ(button->iconSize(), QSize(32, 20));
    EXPECT_EQ(rescaled, 1);

    // Back at the design size, everything is where it was laid out.
    host.resize(100, 50);
    EXPECT_EQ(box->geometry(), QRect(10, 10, 20, 10));
    EXPECT_EQ(label->pos(), QPoint(40, 20));
    EXPECT_DOUBLE_EQ(surface->font().pointSizeF(), 10);
    EXPECT_EQ(rescaled, 2);
}

TEST_F(DesignScaleTest, AWidgetGoneSinceTheRecordIsLeftOut) {
    delete box;
    host.resize(200, 100);
    EXPECT_EQ(button->geometry(), QRect(140, 60, 40, 24));
}

} // namespace
