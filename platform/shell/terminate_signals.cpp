#ifndef _WIN32
#include "platform/shell/terminate_signals.h"

#include "platform/shell/application.h"

#include <QDialog>
#include <QEvent>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {

// Written by the signal handler, so a plain int: set before the handlers, cleared after.
volatile sig_atomic_t writeFd = -1;

struct sigaction previousInt;
struct sigaction previousTerm;

extern "C" void OnTerminateSignal(int) {
    const int savedErrno = errno;
    const char byte = 1;
    // A full pipe means a close is already pending; nothing more to do.
    [[maybe_unused]] const ssize_t written = write(writeFd, &byte, 1);
    errno = savedErrno;
}

} // namespace

TerminateSignals::TerminateSignals() {
    if (!sockets.Open(DescriptorPair::Kind::kSockets, DescriptorPair::Blocking::kNonBlocking))
        throw std::runtime_error(std::string("Cannot watch for terminate signals: ") +
                                 std::strerror(errno));
    writeFd = sockets.WriteEnd();
    notifier = std::make_unique<QSocketNotifier>(sockets.ReadEnd(), QSocketNotifier::Read);
    connect(notifier.get(), &QSocketNotifier::activated, this, &TerminateSignals::SignalArrived);

    struct sigaction action {};
    action.sa_handler = OnTerminateSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, &previousInt);
    sigaction(SIGTERM, &action, &previousTerm);
}

TerminateSignals::~TerminateSignals() {
    sigaction(SIGINT, &previousInt, nullptr);
    sigaction(SIGTERM, &previousTerm, nullptr);
    writeFd = -1;
    notifier.reset();
}

void TerminateSignals::SetWindow(QWidget& window_) {
    window = &window_;
}

namespace {
void Dismiss(QWidget* dialog) {
    if (auto* modal = qobject_cast<QDialog*>(dialog))
        modal->reject();
    else
        dialog->close();
}
} // namespace

void TerminateSignals::SignalArrived() {
    char bytes[16];
    while (read(sockets.ReadEnd(), bytes, sizeof bytes) > 0) {
    }
    if (!ending) {
        ending = true;
        QCoreApplication::instance()->installEventFilter(this);
    }
    if (QWidget* dialog = QApplication::activeModalWidget())
        Dismiss(dialog);
    if (window)
        window->close();
    else if (auto* application = qobject_cast<Application*>(QCoreApplication::instance()))
        application->Terminate();
}

// A dialog shown once the program is ending is dismissed as soon as its own event loop
// runs: dismissed while it is still being shown, it would never leave that loop.
bool TerminateSignals::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->isModal())
            QMetaObject::invokeMethod(
                widget, [widget] { Dismiss(widget); }, Qt::QueuedConnection);
    }
    return false;
}
#endif
