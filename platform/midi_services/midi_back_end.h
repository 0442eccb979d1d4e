#pragma once
// One MIDI system as the program's MIDI services use it: it lists the far ports it has
// now, opens a port of the program's own attached to one of them (a link), and says
// when a linked far port has vanished and when the system's server has ended. Handles,
// unique names and lost devices are the services' business, the same for every system.
//
// Threads: every call on the main thread. An input link delivers on a thread of the
// system's (see docs/threads.md).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class MidiInputDelivery;

class MidiBackEnd {
public:
    // A far port as the system reports it: the name it is opened by, and the name it is
    // known by across runs.
    struct Port {
        std::string port;
        std::string fullName;
    };

    // A port of the program's own attached to a far port; closed when destroyed.
    class Link {
    public:
        virtual ~Link() = default;
        // Sends one whole message on an output link; a MidiResult code.
        virtual uint32_t Send(const uint8_t* bytes, std::size_t count) = 0;
        // True once the far port went away after the link was made, even if one of the
        // same name is back.
        virtual bool Vanished() const = 0;
        // The connection carries messages: what is sent now, or sent to it, arrives. A
        // system that makes its connections whole before Open returns is ready at once.
        virtual bool Ready() const { return true; }
        // The server ended: the link is destroyed next without a word to it.
        virtual void Abandon() {}
    };

    virtual ~MidiBackEnd() = default;

    // Tells this system's ports apart from another's of the same name.
    virtual std::string Key() const = 0;
    // The far ports that send (input) or receive (output), as the system has them now.
    virtual std::vector<Port> List(bool input) = 0;
    // Links a port of the program's own to the far port: an input delivering to
    // `delivery`, or an output. A MidiResult code; `link` is set on success.
    virtual uint32_t Open(const Port& far, bool input, MidiInputDelivery* delivery,
                          std::unique_ptr<Link>& link) = 0;
    // True once the server of the system has ended under the program.
    virtual bool ServerEnded() const { return false; }
    // Lets go of the server that ended, once every link of it is abandoned and gone.
    virtual void ForgetServer() {}
    // Takes the client as cut off from a server that still runs: ServerEnded() says so
    // from now on, so that its links are let go and a new client is made. False when the
    // system has no client.
    virtual bool Renew() { return false; }
};
