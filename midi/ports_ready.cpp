/*
 * Runs the wait for opened ports to carry messages. Await stores the ports and notice, starts the
 * clock and the repeating timer, and asks at once. Ask ends the wait when every port is ready or
 * kMostMs has passed.
 */
#include "midi/ports_ready.h"

#include "midi/midi_type.h"

#include <algorithm>
#include <utility>

TPortsReady::TPortsReady(QObject* parent) : QObject(parent) {
    timer.setInterval(kAskEveryMs);
    connect(&timer, &QTimer::timeout, this, [this] { Ask(); });
}

void TPortsReady::Await(std::vector<const TMidiIO*> ports_, std::function<void()> ready_) {
    ports = std::move(ports_);
    ready = std::move(ready_);
    since.start();
    timer.start();
    Ask();
}

void TPortsReady::Cancel() {
    timer.stop();
    ports.clear();
    ready = nullptr;
}

void TPortsReady::Ask() {
    // An empty port list counts as all ready, so the notice comes at once.
    if (since.elapsed() < kMostMs &&
        !std::ranges::all_of(ports, [](const TMidiIO* port) { return port->Ready(); }))
        return;
    timer.stop();
    ports.clear();
    // Taken first: the notice may await another.
    if (const std::function<void()> told = std::exchange(ready, nullptr))
        told();
}
