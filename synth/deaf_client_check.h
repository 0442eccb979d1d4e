#pragma once
// The window's side of telling a deaf MIDI client (deaf_client_watch.h): a steady timer
// reads what went to the synthesizer and what came in on both inputs. A client taken as
// deaf is made again through the synthesizer's input, whose devices are then opened anew
// as after their server's end, and the "Midi" page says so.
#include "synth/deaf_client_watch.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class Dialogs;
class TMidiInput;
class TMidiOutput;
class TSynthPort;

class TDeafClientCheck : public QObject {
public:
    struct Parts {
        TSynthPort& synth;
        TMidiInput& synthIn;
        TMidiOutput& synthOut;
        TMidiInput& controllerIn;
        // Shows a line on the "Midi" page.
        std::function<void(const QString&)> say;
    };

    static constexpr int kTickMs = 500;

    TDeafClientCheck(const Parts& parts, Dialogs& dialogs, QObject* parent);

private:
    void Tick();

    Parts parts;
    DeafClientWatch watch;
    QTimer timer;
    QElapsedTimer clock;
};
