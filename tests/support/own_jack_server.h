#pragma once
// A JACK server (dummy driver) of the test's own, under a name no other run uses, that
// the test may stop and start again. While it lives JACK_DEFAULT_SERVER names it, so
// every JACK client this process and its children make meets it and no other server.
//
// A client of a server that has ended must be closed before any client of a new server
// is made in the same process (libjack's process-wide state demands it): a test closes
// its own before Start.
#include <QProcess>
#include <QString>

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

private:
    std::string name_;
    QByteArray savedName_;
    bool hadName_;
    QProcess server_;
};
