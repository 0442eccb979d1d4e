#pragma once
// The real editor on an X display of the test's own, so that a test clicks its window
// as a user would: Xvfb picks a free display number, and xdotool moves the pointer and
// clicks within the window. Both are stopped by their destructors.
#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>
#include <string>

class XDisplay {
public:
    explicit XDisplay(QSize screen = {1280, 1024});
    ~XDisplay();
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    // ":N", empty when Xvfb could not start.
    const QString& Name() const { return name; }

private:
    QProcess server;
    QString name;
};

// Debian's openbox on the display, which frames and places windows as a desktop's window
// manager does; stopped by its destructor.
class WindowManager {
public:
    explicit WindowManager(const XDisplay& display);
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    // Whether it manages the display's windows.
    bool Running() const { return running; }
    // What it wrote on stdout and stderr so far, and how it ended if it did.
    std::string Output();

private:
    QProcess manager;
    bool running = false;
};

// The editor of a test folder (an EditorProcess's, with its INI file) shown on the
// display rather than offscreen.
class ShownEditor {
public:
    ShownEditor(const XDisplay& display, const QString& folder);
    // The editor at program, started in folder, with extra's variables added to the
    // environment.
    ShownEditor(const XDisplay& display, const QString& program, const QString& folder,
                const QProcessEnvironment& extra);
    ~ShownEditor();
    ShownEditor(const ShownEditor&) = delete;
    ShownEditor& operator=(const ShownEditor&) = delete;

    bool Started() const { return started; }
    // A left click at (x, y) of the editor's window, once the window is shown. False
    // when the window does not appear or xdotool fails.
    bool Click(int x, int y);
    // Keys typed into the editor's window, in xdotool's words ("ctrl+z"), once the window
    // is shown and has the keyboard. False when the window does not appear or xdotool
    // fails.
    bool Key(const QString& keys);
    // Turns the mouse wheel over (x, y): notches up when positive, down when negative.
    bool Wheel(int x, int y, int notches);
    // Presses the left button at from, moves to `to` in a few steps and releases it there.
    bool Drag(QPoint from, QPoint to);
    // Keys pressed in a dialog of the editor's, once a window of that title other than
    // the main window shows: xdotool key names, such as "Return", "2" or "y".
    bool KeysTo(const QString& title, const QStringList& keys);
    // Whether a window of that title other than the main window shows within patience.
    bool Shows(const QString& title, std::chrono::milliseconds patience = std::chrono::seconds(10));
    // Where the window manager's frame around the editor's window lies on the screen, once
    // the window is shown and framed; a null rectangle when it is not within patience.
    QRect Frame(std::chrono::milliseconds patience = std::chrono::seconds(10));
    // The editor's window as it shows now; a null image when it cannot be taken.
    QImage Capture();
    // Sends SIGTERM and waits for the end; the exit code, or -1 when it had to be killed.
    int Terminate(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // What the editor wrote on stdout and stderr so far.
    std::string Output();

private:
    // Runs program with args on the display; its standard output, none when it fails.
    std::optional<QByteArray> Run(const QString& program, const QStringList& args) const;
    QString WindowId() const;
    // The id of a shown window of that title other than the main window, once one shows
    // within patience; empty when none does.
    QString Dialog(const QString& title, std::chrono::milliseconds patience);

    QString display;
    mutable QString mainWindow;
    QProcess editor;
    bool started = false;
    std::string output;
};
