#pragma once
// A JACK server (dummy driver) of the test's own, which the test may stop and start
// again under the same name. While it runs JACK_DEFAULT_SERVER names it, so every JACK
// client this process and its children make from then on meets it and no other server.
//
// JACK keeps a machine-wide table of a few servers, and frees the entry of a server
// that ended without saying so only for a server of the same name: so the name is the
// first free one of a small set of this class's own, not one made up for each run.
//
// A client of a server that has ended must be closed before any client of a new server
// is made in the same process (libjack's process-wide state demands it): a test closes
// its own before Start.
#include <QProcess>

#include <string>

class OwnJackServer {
public:
    OwnJackServer();
    ~OwnJackServer();
    OwnJackServer(const OwnJackServer&) = delete;
    OwnJackServer& operator=(const OwnJackServer&) = delete;

    // Starts the server and waits until it takes clients; false when it does not.
    bool Start();
    // Ends the server as `kill` would, and waits for its end.
    void Stop();
    const std::string& Name() const { return name_; }
    // What the servers tried said, when none would start.
    const std::string& Output() const { return output_; }

private:
    bool Launch(const std::string& name);

    std::string name_;
    std::string output_;
    QByteArray savedName_;
    bool hadName_;
    QProcess server_;
};
