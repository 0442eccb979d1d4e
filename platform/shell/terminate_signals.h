#pragma once
// SIGINT and SIGTERM end the program in order, as closing its main window does, so the
// normal shut-down runs and the settings are written. Made before the main window is
// built, so a signal that comes while start-up shows a dialog is not lost: the dialog,
// and any dialog shown after the signal, is dismissed with its default answer, and the
// program ends as soon as start-up is done. The signal handler only writes one byte
// into a socket pair; the main thread reads it.
// POSIX only: on Windows the class is absent.
#ifndef _WIN32
#include "platform/posix/descriptor_pair.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>

class QSocketNotifier;

class TerminateSignals : public QObject {
    Q_OBJECT
public:
    // One instance at a time; the previous handlers come back when it is destroyed.
    TerminateSignals();
    ~TerminateSignals() override;

    // The main window, once built: from then on a signal closes it.
    void SetWindow(QWidget& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SignalArrived();

    QPointer<QWidget> window;
    bool ending = false;
    DescriptorPair sockets;
    std::unique_ptr<QSocketNotifier> notifier;
};
#endif
