#pragma once
// The window at any size. Its controls are laid out at the panel's design size and
// shown scaled with the window, proportions kept (widgets/design_scale.h); this adds
// what only the window knows: the value labels and graphs that size themselves, the
// page tabs, the smallest size and the size it starts at, and that size remembered in
// the settings file.
#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>

class IniFile;
class TfMidi;

// The smallest window, 0.9 of the design: 851 by 682. With a title bar (up to 54 pixels)
// and a 32-pixel desktop panel it fits a 1366 by 768 screen, and the panel's smallest
// text, 10-point captions, stays at 9 points.
QSize SmallestWindowSize();

// The size the window opens at: the one remembered, or else the design size, both never
// below the smallest. On a screen that can hold the smallest, the size stays within room
// (the screen's free area less a window manager's frame), the design size shrunk in proportion. No
// size is remembered when either side is 0 or less.
QSize StartWindowSize(QSize remembered, QSize room);

// The page tabs' look at factor times their laid-out size.
QString PageTabStyle(double factor);

class TWindowScale : public QObject {
    Q_OBJECT
public:
    // Records the window's layout as it is now, at its design size, and opens it at the
    // size its settings file remembers, where the window manager places it.
    explicit TWindowScale(TfMidi& window);

    // The window's size to the settings file: the size it has when it is neither
    // maximized nor full screen.
    void Remember(IniFile& ini) const;

private:
    TfMidi& window;
};
