/*
 * Starts the processes a shown-editor test needs on an X display of its own and drives the
 * editor's window through command-line X tools. XDisplay starts Xvfb and reads back the display
 * number it picked. WindowManager and ShownEditor both put that name in DISPLAY, so the display
 * must be built first and outlive them. Each pointer, key and window query goes through Run, which
 * starts one tool and waits for it to end. Most actions first find the main window through
 * WindowId, which keeps the id once a search finds one, while Dialog looks for other windows by
 * their exact title.
 */
#include "shown_editor.h"

#include "support/e2e_harness.h"
#include "support/wait.h"

#include <QProcessEnvironment>

#include <cstdlib>
#include <cstring>

XDisplay::XDisplay(QSize screen) {
    // -displayfd: the server takes the first free number and writes it on standard
    // output once it takes clients.
    server.start("Xvfb", {"-displayfd", "1", "-screen", "0",
                          QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height()),
                          "-nolisten", "tcp"});
    if (!server.waitForStarted(5000))
        return;
    QByteArray number;
    // The number may arrive in pieces, so reading goes on until a newline ends it or ten seconds
    // pass with nothing new; without a newline the name stays empty, which Name() reports as no X
    // server.
    while (!number.contains('\n') && server.waitForReadyRead(10000))
        number += server.readAllStandardOutput();
    // trimmed drops the newline, so "99\n" becomes ":99".
    if (number.contains('\n'))
        name = ":" + QString::fromLatin1(number.trimmed());
}

XDisplay::~XDisplay() {
    // Nothing to stop when Xvfb never started or has already ended.
    if (server.state() == QProcess::NotRunning)
        return;
    StopProcess(server);
}

WindowManager::WindowManager(const XDisplay& display) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display.Name());
    manager.setProcessEnvironment(env);
    manager.setProcessChannelMode(QProcess::MergedChannels);
    manager.start("openbox", {"--sm-disable"});
    // openbox is started before this check, so with no display name running stays false, yet the
    // destructor still stops the process.
    if (display.Name().isEmpty() || !manager.waitForStarted(5000))
        return;
    // It names itself on the root window once it manages the screen. A loaded machine's X
    // server, just started, may drop a first client ("Failed to open the display"): openbox
    // then ends, and is started again.
    running = WaitUntil(
        "openbox to manage the screen",
        [&] {
            // Returning false lets WaitUntil call again after 100 ms, so a restarted openbox gets
            // a new chance within the ten seconds.
            if (manager.state() == QProcess::NotRunning) {
                manager.start("openbox", {"--sm-disable"});
                return false;
            }
            QProcess check;
            check.setProcessEnvironment(env);
            // openbox counts as managing the screen once xprop exits with 0 and prints a window id
            // for this property of the root window.
            check.start("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"});
            return check.waitForFinished(5000) && check.exitCode() == 0 &&
                   check.readAllStandardOutput().contains("window id");
        },
        std::chrono::seconds(10), std::chrono::milliseconds(100));
}

std::string WindowManager::Output() {
    std::string output = manager.readAll().toStdString();
    // The exit code is added only once openbox has ended, so a failing test's message shows
    // whether it quit.
    if (manager.state() == QProcess::NotRunning)
        output += "(ended, exit code " + std::to_string(manager.exitCode()) + ")";
    return output;
}

WindowManager::~WindowManager() {
    if (manager.state() == QProcess::NotRunning)
        return;
    StopProcess(manager);
}

// The program is the folder's quorvin, and XDG_RUNTIME_DIR is set to the folder as well.
ShownEditor::ShownEditor(const XDisplay& display_, const QString& folder)
    : ShownEditor(display_, folder + "/quorvin", folder, [&] {
          QProcessEnvironment extra;
          extra.insert("XDG_RUNTIME_DIR", folder);
          return extra;
      }()) {}

ShownEditor::ShownEditor(const XDisplay& display_, const QString& program, const QString& folder,
                         const QProcessEnvironment& extra)
    : display(display_.Name()) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    env.insert("QT_QPA_PLATFORM", "xcb");
    // Inserted last, extra's variables replace any of the same name, DISPLAY and QT_QPA_PLATFORM
    // included.
    env.insert(extra);
    editor.setProcessEnvironment(env);
    editor.setWorkingDirectory(folder);
    editor.setProcessChannelMode(QProcess::MergedChannels);
    editor.start(program, {});
    // With no display name started is false even though the program was started; the destructor
    // ends it either way.
    started = !display.isEmpty() && editor.waitForStarted(5000);
}

ShownEditor::~ShownEditor() {
    if (editor.state() == QProcess::NotRunning)
        return;
    // The destructor kills without asking; Terminate is the call that sends SIGTERM and gives the
    // exit code.
    editor.kill();
    editor.waitForFinished(2000);
}

std::optional<QByteArray> ShownEditor::Run(const QString& program, const QStringList& args) const {
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    tool.setProcessEnvironment(env);
    tool.start(program, args);
    // A tool that runs past 15 seconds, crashes or exits non-zero gives none, and callers test the
    // optional as a bool; a success with empty output is still a value.
    if (!tool.waitForFinished(15000) || tool.exitStatus() != QProcess::NormalExit ||
        tool.exitCode() != 0)
        return std::nullopt;
    return tool.readAllStandardOutput();
}

// Waits until the window is shown.
QString ShownEditor::WindowId() const {
    if (!mainWindow.isEmpty())
        return mainWindow;
    // --sync makes xdotool wait for a visible window with exactly this title; only the first id of
    // its output is kept.
    const auto ids = Run("xdotool", {"search", "--sync", "--onlyvisible", "--name", "^Quorvin$"});
    mainWindow = ids ? QString::fromLatin1(ids->split('\n').front().trimmed()) : QString();
    return mainWindow;
}

bool ShownEditor::Click(int x, int y) {
    const QString window = WindowId();
    return !window.isEmpty() && Run("xdotool", {"mousemove", "--window", window, QString::number(x),
                                                QString::number(y), "click", "1"});
}

bool ShownEditor::Key(const QString& keys) {
    const QString window = WindowId();
    return !window.isEmpty() &&
           Run("xdotool", {"windowfocus", "--sync", window, "key", "--clearmodifiers", keys});
}

bool ShownEditor::Wheel(int x, int y, int notches) {
    const QString window = WindowId();
    // X reports a wheel notch as a click of button 4 (up) or 5 (down).
    return !window.isEmpty() &&
           Run("xdotool", {"mousemove", "--window", window, QString::number(x), QString::number(y),
                           "click", "--repeat", QString::number(std::abs(notches)), "--delay", "10",
                           notches > 0 ? "4" : "5"});
}

bool ShownEditor::Drag(QPoint from, QPoint to) {
    const QString window = WindowId();
    if (window.isEmpty())
        return false;
    QStringList args = {
        "mousemove", "--window", window, QString::number(from.x()), QString::number(from.y()),
        "mousedown", "1"};
    constexpr int kSteps = 5;
    // Five moves 20 ms apart instead of one jump: from (0,0) to (100,50) the pointer goes through
    // (20,10), (40,20) and so on to (100,50).
    for (int k = 1; k <= kSteps; ++k) {
        const QPoint p = from + (to - from) * k / kSteps;
        args << "sleep"
             << "0.02"
             << "mousemove"
             << "--window" << window << QString::number(p.x()) << QString::number(p.y());
    }
    // A 50 ms pause comes before the button is released at the last point.
    args << "sleep"
         << "0.05"
         << "mouseup"
         << "1";
    return bool(Run("xdotool", args));
}

QString ShownEditor::Dialog(const QString& title, std::chrono::milliseconds patience) {
    const QString main = WindowId();
    QString dialog;
    WaitUntil(
        "a window titled " + title.toStdString(),
        [&] {
            const auto ids =
                Run("xdotool", {"search", "--onlyvisible", "--name", "^" + title + "$"});
            // Of the ids found, empty lines and the main window's id are skipped, and the last one
            // left is kept; without --sync the search returns at once, so WaitUntil polls until
            // patience runs out.
            for (const QByteArray& id : ids ? ids->split('\n') : QList<QByteArray>())
                if (!id.trimmed().isEmpty() && QString::fromLatin1(id.trimmed()) != main)
                    dialog = QString::fromLatin1(id.trimmed());
            return !dialog.isEmpty();
        },
        patience);
    return dialog;
}

bool ShownEditor::KeysTo(const QString& title, const QStringList& keys) {
    const QString dialog = Dialog(title, std::chrono::seconds(10));
    // The dialog gets the keyboard first, then the keys are pressed 50 ms apart.
    return !dialog.isEmpty() && Run("xdotool", {"windowfocus", "--sync", dialog}) &&
           Run("xdotool", QStringList{"key", "--delay", "50"} + keys);
}

bool ShownEditor::Shows(const QString& title, std::chrono::milliseconds patience) {
    return !Dialog(title, patience).isEmpty();
}

QRect ShownEditor::Frame(std::chrono::milliseconds patience) {
    const QString window = WindowId();
    QRect frame;
    WaitUntil(
        "the editor's window framed",
        [&] {
            // The window's own area, and the frame's widths left, right, top and bottom.
            const auto info = Run("xwininfo", {"-id", window});
            const auto extents = Run("xprop", {"-id", window, "_NET_FRAME_EXTENTS"});
            if (!info || !extents || !extents->contains('='))
                return false;
            const auto field = [&](const char* name) {
                // Reads the number after a label of xwininfo's output, up to the end of that line.
                const QByteArray line = info->mid(info->indexOf(name) + qsizetype(strlen(name)));
                return line.left(line.indexOf('\n')).trimmed().toInt();
            };
            // xprop prints the extents after "=" as left, right, top, bottom, separated by commas.
            const QList<QByteArray> widths = extents->mid(extents->indexOf('=') + 1).split(',');
            if (widths.size() != 4)
                return false;
            const QRect own(field("Absolute upper-left X:"), field("Absolute upper-left Y:"),
                            field("Width:"), field("Height:"));
            // The window's own rectangle grows by the frame's widths: own (100,80) 640x480 with
            // extents 1, 1, 20, 1 gives a frame at (99,60) of 642x501.
            frame = own.adjusted(-widths[0].trimmed().toInt(), -widths[2].trimmed().toInt(),
                                 widths[1].trimmed().toInt(), widths[3].trimmed().toInt());
            return true;
        },
        patience, std::chrono::milliseconds(100));
    return frame;
}

QImage ShownEditor::Capture() {
    const QString window = WindowId();
    if (window.isEmpty())
        return {};
    // ImageMagick's import writes the window as PNG on standard output, named by "png:-".
    const auto png = Run("import", {"-window", window, "png:-"});
    return png ? QImage::fromData(*png, "PNG") : QImage();
}

int ShownEditor::Terminate(std::chrono::milliseconds timeout) {
    return TerminateProcess(editor, timeout);
}

std::string ShownEditor::Output() {
    // readAll takes what it returns from the channel, so output keeps everything read so far
    // across calls.
    output += editor.readAll().toStdString();
    return output;
}
