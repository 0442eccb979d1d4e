#pragma once
// A tree of widgets laid out at one size, shown at any other with its proportions kept.
// The widgets are placed and given their fonts in design coordinates, as if the surface
// were its design size; this records those once and, whenever the host is resized,
// applies them times the factor that fits the design into the host, centred, the spare
// strips left to the surface's own face.
#include <QFont>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

class QAbstractButton;

#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

// The design size fitted into an area, its proportions kept: the factor and where the
// scaled design's top left falls in the area.
struct DesignFit {
    double factor = 1;
    QPoint origin;
    friend bool operator==(const DesignFit&, const DesignFit&) = default;
};

DesignFit FitDesign(QSize design, QSize area);

// A design rectangle at factor: each edge rounded on its own, so neighbours that touch
// in the design still touch.
QRect ScaleRect(const QRect& design, double factor);

class TDesignScale : public QObject {
    Q_OBJECT
public:
    // surface covers host and holds the design; it and host are the widgets' ancestors.
    TDesignScale(QWidget& host, QWidget& surface, QSize design);

    // Records, as they are now and at factor 1, the geometry of every child of surface
    // and of each of placedIn (whose own places their parents keep), the font of the
    // surface and of every widget below it that sets its own, and the icon size of
    // every button below it. A label sized to its text stays so at every factor, about
    // its scaled centre: text does not grow exactly in proportion to its font.
    void Record(std::initializer_list<QWidget*> placedIn);

    // Run after each change of the fit, for what places itself: a label that sizes
    // itself to its text, a painted widget's strokes.
    void OnRescale(std::function<void(const DesignFit&)> rescaled);

    const DesignFit& Fit() const { return fit; }
    QSize Design() const { return design; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Apply();

    struct Placed {
        QPointer<QWidget> widget;
        QRect geometry;
        bool onSurface; // offset by the fit's origin
        bool fitsText;  // a label sized to its text
    };
    struct Sized {
        QPointer<QWidget> widget;
        double size;
        bool pixels; // a font sized in pixels rather than points
    };

    QWidget& host;
    QWidget& surface;
    QSize design;
    DesignFit fit;
    std::vector<Placed> places;
    std::vector<Sized> fonts;
    std::vector<std::pair<QPointer<QAbstractButton>, QSize>> icons;
    std::vector<std::function<void(const DesignFit&)>> rescaledCalls;
};
