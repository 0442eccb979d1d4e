#pragma once
// The editor's own messages coming back from the controller's port (ControllerEchoes),
// on the window: what the controller's output sends is noted, what comes back is not
// answered, and while the port returns what it is sent the "Midi" page says so and what
// to check.
#include "controller/controller_echoes.h"
#include "midi/midi_output.h"

#include <QObject>
#include <QTimer>

#include <optional>

class Dialogs;
class QLabel;
class QWidget;

class TControllerLoop : public QObject {
public:
    // The note goes on the "Midi" page's panel, over what the instrument finder says.
    TControllerLoop(QWidget& midiPanel, Dialogs& dialogs, QObject* parent);

    // A message put on the controller's output.
    void Sent(uint8_t status, uint8_t data1, uint8_t data2);
    // A message from the controller: true when it is the editor's own come back, not to
    // be answered (ControllerEchoes::Returned).
    bool Returned(uint8_t status, uint8_t data1, uint8_t data2, std::optional<bool> holds);
    bool Looped() const { return echoes.Looped(); }

private:
    void Show();

    ControllerEchoes echoes;
    QLabel* lLoop = nullptr;
    // Runs out when the last message sent should have come back: the loop may be gone.
    QTimer expiry;
};

// The controller's output port: each short message it puts on the wire is told to the
// loop's watch.
class TControllerOutput : public TMidiOutput {
public:
    TControllerOutput(MidiServices& services, TControllerLoop& loop, QObject* owner);
    void PutShort(uint8_t status, uint8_t data1, uint8_t data2) override;

private:
    TControllerLoop& loop;
};
