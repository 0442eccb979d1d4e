#pragma once
// JACK as a back end of the MIDI services, on libjack: the program's one client
// (JackPortList) lists the server's ports and holds a port of its own for every link,
// moved by its process callback (JackMidiPorts). The program's own ports are not listed.
#include "platform/midi_services/jack_port_list.h"
#include "platform/midi_services/midi_back_end.h"

class JackBackEnd : public MidiBackEnd {
public:
    // clientName: the client's name on the server, unique to the program and process.
    JackBackEnd(std::string clientName, DeviceChangeNotice& notice);

    std::string Key() const override { return "JACK"; }
    std::vector<Port> List(bool input) override;
    uint32_t Open(const Port& far, bool input, MidiInputDelivery* delivery,
                  std::unique_ptr<Link>& link) override;
    bool ServerEnded() const override { return client_.ServerGone(); }
    void ForgetServer() override { client_.ForgetServer(); }
    bool Renew() override { return client_.Renew(); }

private:
    class JackLink;

    JackPortList client_;
    unsigned portsMade_ = 0;
};
