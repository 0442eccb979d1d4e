#include "app/window_scale.h"

#include "widgets/panel_geometry.h"
#include "app/tf_midi.h"
#include "platform/shell/ini_file.h"
#include "widgets/controller_face.h"
#include "widgets/design_scale.h"
#include "widgets/mbadsr2.h"
#include "widgets/mbgrafsw.h"

#include <QFrame>
#include <QGuiApplication>
#include <QScreen>
#include <QTabWidget>

#include <algorithm>
#include <cmath>

namespace {

constexpr QSize kDesign(kPanelDesignWidth, kPanelDesignHeight);
constexpr double kSmallestFactor = 0.9;
// What a window manager's frame takes around the window's own area, which Qt knows only
// once the window is shown: a title bar of up to 46 pixels and borders of up to 8.
constexpr QSize kFrame(2 * 8, 46 + 8);

// Written by editors that remember their size; older ones leave the section alone.
const QString kSection = QStringLiteral("Window");
const QString kWidthKey = QStringLiteral("Width");
const QString kHeightKey = QStringLiteral("Height");

} // namespace

QSize SmallestWindowSize() {
    return ScaleRect(QRect(QPoint(), kDesign), kSmallestFactor).size();
}

QSize StartWindowSize(QSize remembered, QSize room) {
    const QSize smallest = SmallestWindowSize();
    const bool roomForSmallest =
        room.width() >= smallest.width() && room.height() >= smallest.height();
    QSize size = remembered;
    if (remembered.isEmpty()) {
        // Where the design size does not fit, the most of it that does, in proportion.
        const double factor = roomForSmallest ? std::min(1.0, FitDesign(kDesign, room).factor) : 1;
        size = ScaleRect(QRect(QPoint(), kDesign), factor).size();
    }
    if (roomForSmallest)
        size = size.boundedTo(room);
    return size.expandedTo(smallest);
}

QString PageTabStyle(double factor) {
    const auto px = [factor](double design) {
        return QString::number(std::max(1L, std::lround(design * factor)));
    };
    return QStringLiteral("QTabBar::tab { width: %1px; padding: %2px 0px; margin-right: %3px;"
                          " border: 1px solid #808080; background: palette(button); }"
                          "QTabBar::tab:selected { border: 1px solid #404040;"
                          " background: palette(light); }")
        .arg(px(55), px(3), px(2));
}

TWindowScale::TWindowScale(TfMidi& window_) : QObject(&window_), window(window_) {
    auto* scale = new TDesignScale(window, *window.Wallpaper1, kDesign);
    auto* editPanel = window.tsEdit->findChild<QFrame*>(QStringLiteral("pnEdit"));
    auto* midiPanel = window.tsMidi->findChild<QFrame*>(QStringLiteral("pnMidi"));
    scale->Record({editPanel, midiPanel, window.tsPatches});
    scale->OnRescale([this](const DesignFit& fit) {
        for (CcParam& param : window.params)
            param.Rescale(fit.factor, fit.origin.x());
        for (Tmbadsr2* graph : {window.VCFadsr, window.VCAadsr})
            graph->SetZoom(fit.factor);
        for (Tmbgrafsw* picture : {window.gOsc1, window.gOsc2})
            picture->SetZoom(fit.factor);
        window.pcGraphMidi->setStyleSheet(PageTabStyle(fit.factor));
    });

    window.setMinimumSize(SmallestWindowSize());
    const QSize remembered(window.iniFile->ReadInteger(kSection, kWidthKey, 0),
                           window.iniFile->ReadInteger(kSection, kHeightKey, 0));
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect free = screen ? screen->availableGeometry() : QRect(QPoint(), kDesign);
    // The window manager places the window, within the screen's free area as it knows its
    // own frame; a place given here would be the window's own area, not its frame's.
    window.resize(StartWindowSize(remembered, free.size() - kFrame));
}

void TWindowScale::Remember(IniFile& ini) const {
    const QSize size = window.isMaximized() || window.isFullScreen()
                           ? window.normalGeometry().size()
                           : window.size();
    ini.WriteInteger(kSection, kWidthKey, size.width());
    ini.WriteInteger(kSection, kHeightKey, size.height());
}
