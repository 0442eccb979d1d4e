#pragma once
// One of RtMidi's back ends (the ALSA sequencer, or the platform's own elsewhere) as a
// back end of the MIDI services. A listed port keeps the name RtMidi reports (for ALSA
// with its client:port address, which tells two identical interfaces apart) and is
// opened by it; its name across runs leaves ALSA's numbers out. On ALSA the announce
// watch, when given, tells which linked far ports went away.
//
// Nothing is printed: RtMidi's warnings are kept off the terminal.
#include "platform/midi_services/midi_back_end.h"

#include <rtmidi/RtMidi.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class AlsaAnnounceWatch;

class RtMidiBackEnd : public MidiBackEnd {
public:
    // clientName: how the program shows itself to the system. alsa: the announce watch,
    // for the ALSA back end where the sequencer opens; none elsewhere.
    RtMidiBackEnd(RtMidi::Api api, std::string clientName,
                  std::unique_ptr<AlsaAnnounceWatch> alsa = nullptr);
    ~RtMidiBackEnd() override;

    std::string Key() const override;
    std::vector<Port> List(bool input) override;
    uint32_t Open(const Port& far, bool input, MidiInputDelivery* delivery,
                  std::unique_ptr<Link>& link) override;

    // The name a port reported by a back end is known by across runs.
    static std::string StableName(RtMidi::Api api, const std::string& reported);
    // The number of the listed `port` among the ports a back end reports now (RtMidi's
    // names, in its numbering): for ALSA, the port at its address if it still carries
    // its name; none when that place is empty or holds another port.
    static std::optional<unsigned> PortNumber(const std::vector<std::string>& reported,
                                              const std::string& port);

private:
    class RtMidiLink;

    // Watches the ALSA port RtMidi reports under this name (its address ends it).
    std::size_t WatchAlsaPort(const std::string& reported);

    const RtMidi::Api api_;
    const std::string clientName_;
    std::unique_ptr<AlsaAnnounceWatch> alsa_;
    // Kept for listing, one each way.
    std::unique_ptr<RtMidiIn> inputLister_;
    std::unique_ptr<RtMidiOut> outputLister_;
};
