/*
 * Every kTickMs it reads the data save requests sent to the synthesizer and the events taken on
 * both inputs, and hands them to the watch with the ports' state and the clock's elapsed time.
 * Only a deaf verdict followed by a successful client renewal puts a line on the page.
 */
#include "synth/deaf_client_check.h"

#include "midi/midi_input.h"
#include "midi/midi_output.h"
#include "platform/shell/dialogs.h"
#include "synth/synth_port.h"

TDeafClientCheck::TDeafClientCheck(const Parts& parts_, Dialogs& dialogs, QObject* parent)
    : QObject(parent), parts(parts_) {
    clock.start();
    ConnectGuarded(dialogs, &timer, &QTimer::timeout, this, [this] { Tick(); });
    timer.start(kTickMs);
}

void TDeafClientCheck::Tick() {
    const DeafClientWatch::Counts now{parts.synth.Traffic().requests,
                                      parts.synthIn.EventsTaken() +
                                          parts.controllerIn.EventsTaken()};
    // The input must be fully open, while the output counts as open in any state but closed.
    const bool open =
        parts.synthIn.PortState() == misOpen && parts.synthOut.PortState() != mosClosed;
    // If RenewClient fails, no line is shown, yet the watch has marked itself renewed and waits
    // until something is heard.
    if (watch.Deaf(now, open, clock.elapsed()) && parts.synthIn.RenewClient())
        parts.say(QStringLiteral("The DW-6000 answered nothing and no input heard anything for "
                                 "%1 s: the editor's MIDI client was made again, as one that "
                                 "its server stopped serving hears nothing.")
                      .arg(DeafClientWatch::kQuietMs / 1000));
}
