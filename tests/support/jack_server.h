#pragma once
// The JACK server (dummy driver) a test's clients meet. JACK_DEFAULT_SERVER names it while
// it lives, for this process and the programs it starts; the machine's default server is
// never used, as its owner may stop it at any moment.
//
// A server is started through scripts/lib/jack.sh, as the scripts start theirs, so both
// follow the same rules: the name a run's own server takes, what a server that was killed
// left in /dev/shm and goes before another starts, and how the server runs (realtime
// where this user may have it).
//
// With QUORVIN_MIDI_SERVER=pipewire the test is a client of PipeWire through its JACK
// library (scripts/test runs it so): the server is a PipeWire one, started through
// scripts/lib/pipewire.sh, and PIPEWIRE_REMOTE names it instead.
//
// A client of a server that has ended must be closed before any client of a new server
// is made in the same process (libjack's process-wide state demands it): a test closes
// its own before Start.
#include <QProcess>
#include <QTemporaryDir>

#include <string>

// Whether the test runs as a client of PipeWire, with its JACK library (scripts/test says
// so with QUORVIN_MIDI_SERVER=pipewire). PipeWire 0.3 drops the MIDI of a client late in
// its cycle and reports no xrun, so a test over it may send again what such a cycle lost;
// over JACK 2, which the editor relies on to lose nothing, a loss fails the test.
bool UnderPipeWire();

class JackServer {
public:
    enum class Use {
        // The run's server when JACK_DEFAULT_SERVER names one that answers (scripts/test
        // starts one for each run), otherwise one started here.
        Shared,
        // Always one started here, which the test may stop and start again.
        Own,
    };
    explicit JackServer(Use use = Use::Shared);
    ~JackServer();
    JackServer(const JackServer&) = delete;
    JackServer& operator=(const JackServer&) = delete;

    // Starts the server again under its name and waits until it takes clients; false when
    // it does not (Output says why).
    bool Start();
    // Ends a server started here as `kill` would, and waits for its end.
    void Stop();
    // Whether the server takes clients.
    bool Running() const;
    const std::string& Name() const { return name; }
    // What a server started here wrote.
    std::string Output() const;

private:
    QTemporaryDir logFolder;
    QProcess server;
    std::string name;
    QByteArray previousName;
    bool hadName;
    // Started here before: this process's clients hold the registry the first one made.
    bool startedBefore = false;
};
