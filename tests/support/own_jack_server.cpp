/*
 * Starts jackd under the first free name of a small set, waits until it takes clients, and stops
 * it. The constructor saves JACK_DEFAULT_SERVER and the destructor restores or unsets it. After a
 * Stop, Start relaunches under the name already won. Launch keeps the server's output only when it
 * fails.
 */
#include "support/own_jack_server.h"

#include "platform/midi_services/rtmidi_apis.h"
#include "support/jack_server_args.h"

#include <chrono>
#include <thread>

namespace {
constexpr int kNames = 8;
}

OwnJackServer::OwnJackServer()
    : savedName_(qgetenv("JACK_DEFAULT_SERVER")),
      hadName_(qEnvironmentVariableIsSet("JACK_DEFAULT_SERVER")) {
    SilenceMidiLibraries();
}

OwnJackServer::~OwnJackServer() {
    Stop();
    if (hadName_)
        qputenv("JACK_DEFAULT_SERVER", savedName_);
    else
        qunsetenv("JACK_DEFAULT_SERVER");
}

bool OwnJackServer::Start() {
    if (server_.state() != QProcess::NotRunning)
        return true;
    if (!name_.empty())
        return Launch(name_);
    // Names 0 to 7 are tried in turn. Each is put in JACK_DEFAULT_SERVER before it is checked, so
    // the name that wins stays set.
    for (int k = 0; k < kNames; ++k) {
        const std::string name = "quorvin-own-" + std::to_string(k);
        // A name whose server runs belongs to another run.
        qputenv("JACK_DEFAULT_SERVER", QByteArray::fromStdString(name));
        if (!JackServerRunning() && Launch(name)) {
            name_ = name;
            return true;
        }
    }
    return false;
}

bool OwnJackServer::Launch(const std::string& name) {
    server_.setProcessChannelMode(QProcess::MergedChannels);
    server_.start("jackd", JackServerArgs(name));
    if (!server_.waitForStarted(5000))
        return false;
    // Polls every 50 ms for up to 10 s. It stops early if jackd exits.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!JackServerRunning() && server_.state() == QProcess::Running &&
           std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Still running, or it gave up, to another run's server of the name say.
    if (server_.state() == QProcess::Running && JackServerRunning())
        return true;
    // Stopped first, so readAll then holds all it printed. output_ gathers the text of every
    // failed name.
    Stop();
    output_ += server_.readAll().toStdString();
    return false;
}

void OwnJackServer::Stop() {
    if (server_.state() == QProcess::NotRunning)
        return;
    server_.terminate();
    // Asks first, then kills after 5 s.
    if (!server_.waitForFinished(5000)) {
        server_.kill();
        server_.waitForFinished(2000);
    }
}
