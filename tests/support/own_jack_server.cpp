#include "support/own_jack_server.h"

#include "platform/midi_services/rtmidi_apis.h"

#include <QRandomGenerator>

#include <chrono>
#include <thread>
#include <unistd.h>

OwnJackServer::OwnJackServer()
    : name_("qv-own-" + std::to_string(getpid()) + "-" +
            std::to_string(QRandomGenerator::global()->bounded(1000000))),
      savedName_(qgetenv("JACK_DEFAULT_SERVER")),
      hadName_(qEnvironmentVariableIsSet("JACK_DEFAULT_SERVER")) {
    qputenv("JACK_DEFAULT_SERVER", QByteArray::fromStdString(name_));
    SilenceMidiLibraries();
    Start();
}

OwnJackServer::~OwnJackServer() {
    Stop();
    if (hadName_)
        qputenv("JACK_DEFAULT_SERVER", savedName_);
    else
        qunsetenv("JACK_DEFAULT_SERVER");
}

bool OwnJackServer::Start() {
    if (server_.state() == QProcess::NotRunning) {
        server_.setProcessChannelMode(QProcess::MergedChannels);
        server_.start("jackd", {"-n", QString::fromStdString(name_), "-r", "-d", "dummy", "-r",
                                "48000", "-p", "128"});
        if (!server_.waitForStarted(5000))
            return false;
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!JackServerRunning()) {
        if (std::chrono::steady_clock::now() >= end || server_.state() == QProcess::NotRunning)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

void OwnJackServer::Stop() {
    if (server_.state() == QProcess::NotRunning)
        return;
    server_.terminate();
    if (!server_.waitForFinished(5000)) {
        server_.kill();
        server_.waitForFinished(2000);
    }
}
