#pragma once
// The synthesizer link's wire on the window's side: the port towards the synthesizer and
// the link's three timers. Its timeouts reach the link through the error box's guard.
#include "synth/panel_follow.h"
#include "synth/synth_link.h"

#include <QObject>
#include <QTimer>

class Dialogs;
class TMidiOutput;

class TSynthPort : public QObject, public SynthLink::Wire {
public:
    // refetch: the window's timer of the second request for the patch, which tests watch.
    TSynthPort(TMidiOutput& port, QTimer& refetch, Dialogs& dialogs, QObject* parent);

    SynthLink& Link() { return link; }
    // What has gone to the synthesizer since start.
    const PanelFollow::Traffic& Traffic() const { return traffic; }
    // The patch asked for over a new connection may be asked for once more.
    bool RefetchDue() const { return refetch.isActive(); }

    bool Open() const override;
    void Send(std::span<const uint8_t> message) override;
    void StartTimer(SynthLink::Timer timer, int ms) override;
    void StopTimer(SynthLink::Timer timer) override;

private:
    QTimer& TimerOf(SynthLink::Timer timer);

    TMidiOutput& port;
    QTimer& refetch;
    QTimer answer;
    QTimer fetch;
    SynthLink link;
    PanelFollow::Traffic traffic;
};
