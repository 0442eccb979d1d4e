#pragma once
// The notice that ports just opened carry messages. A connection that a server makes
// ready a little after it was made (PipeWire's JACK) drops what goes through it before,
// so whoever must not lose the first message or answer waits for this notice rather than
// for the open. Each port is asked on a timer of the event loop, so the window's thread
// never waits; a port still not ready after kMostMs is taken as it is, being made. Under
// PipeWire the connections of forty ports opened together may take well over the half
// second one takes alone, and none is waited for by the window.
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>
#include <vector>

class TMidiIO;

class TPortsReady : public QObject {
public:
    static constexpr int kMostMs = 2000;
    static constexpr int kAskEveryMs = 1;

    explicit TPortsReady(QObject* parent = nullptr);

    // ready() once every port is ready, at once when they are now; it replaces a notice
    // awaited. The ports must outlive the wait, or Cancel() come first.
    void Await(std::vector<const TMidiIO*> ports, std::function<void()> ready);
    void Cancel();
    bool Waiting() const { return timer.isActive(); }

private:
    void Ask();

    std::vector<const TMidiIO*> ports;
    std::function<void()> ready;
    QTimer timer;
    QElapsedTimer since;
};
