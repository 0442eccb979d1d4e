#pragma once
// The program's MIDI services: the ports of every back end usable on this machine
// (RtMidi's ALSA sequencer, then JACK when a server runs, or RtMidi's platform one),
// numbered from 0 in that order as they were last listed. Listed names are stable
// across runs (ALSA's client:port numbers are left out) and unique within the name
// limit; each listed device keeps the port it was listed for (for ALSA, RtMidi's name
// with the client:port address, which tells two identical interfaces apart), by which
// it is opened, since numbers shift when devices come and go. On JACK every port opened
// belongs to the program's one client, named after the program and the process, so two
// programs' ports never meet; those ports are not listed.
//
// Devices coming and going are heard from JACK (its port notices, and the server's
// files while no server runs) and from ALSA's announce port. An open device is lost
// when its port has gone since it was opened, even if one of the same name is back.
// When the JACK server goes away, its devices are let go at the next call that lists
// or opens, before any client of a new server is made; their handles stay open, lost.
//
// Nothing is printed: back ends that cannot be used are left out, and RtMidi's
// warnings are kept off the terminal.
//
// Threads: input arrives on RtMidi's ALSA reader or on JACK's process thread and reaches
// the callback from there; long messages are reported done inside SendLong (on JACK,
// once queued for the process thread).
// The devices notice comes from JACK's notice thread, the JACK server watch's or the
// ALSA announce reader's.
#include "platform/midi_services/device_change_notice.h"
#include "platform/midi_services/jack_midi_ports.h"
#include "platform/midi_services/midi_input_delivery.h"

#include <rtmidi/RtMidi.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class AlsaAnnounceWatch;
class JackPortList;

class RtMidiServices : public DeliveringMidiServices {
public:
    // One listed device: the back end it belongs to, its port as the back end reported
    // it (for ALSA with its address), its full name there (stable: no ALSA numbers) and
    // the unique name it is listed under.
    struct ListedDevice {
        RtMidi::Api api;
        std::string port;
        std::string fullName;
        std::string name;
    };

    // clientName: how this program shows itself to the back ends; its JACK client is
    // named after it and the process ("<clientName>-<process id>").
    explicit RtMidiServices(std::string clientName = "Quorvin");
    ~RtMidiServices() override;

    uint32_t ListInputs() override;
    uint32_t InputCount() override;
    uint32_t InputCaps(uint32_t id, MidiInputCaps& caps) override;
    uint32_t OpenInput(uint32_t id, MidiDriverCallback callback, void* data,
                       MidiHandle& handle) override;
    uint32_t CloseInput(MidiHandle handle) override;
    uint32_t InputErrorText(uint32_t code, std::string& text) override;

    uint32_t ListOutputs() override;
    uint32_t OutputCount() override;
    uint32_t OutputCaps(uint32_t id, MidiOutputCaps& caps) override;
    uint32_t OpenOutput(uint32_t id, MidiDriverCallback callback, void* data,
                        MidiHandle& handle) override;
    uint32_t SendShort(MidiHandle handle, uint32_t message) override;
    uint32_t PrepareOutputHeader(MidiHandle handle, MidiHeader& header) override;
    uint32_t UnprepareOutputHeader(MidiHandle handle, MidiHeader& header) override;
    uint32_t SendLong(MidiHandle handle, MidiHeader& header) override;
    uint32_t CloseOutput(MidiHandle handle) override;
    uint32_t GetOutputVolume(uint32_t id, uint32_t& volume) override;
    uint32_t SetOutputVolume(uint32_t id, uint32_t volume) override;
    uint32_t CachePatches(MidiHandle handle, uint32_t bank, uint16_t* patches,
                          uint32_t flags) override;
    uint32_t CacheDrumPatches(MidiHandle handle, uint32_t patch, uint16_t* keys,
                              uint32_t flags) override;
    uint32_t OutputDriverMessage(MidiHandle handle, uint32_t message, uintptr_t param1,
                                 uintptr_t param2) override;
    uint32_t OutputErrorText(uint32_t code, std::string& text) override;

    void WatchDevices(MidiDevicesChanged changed, void* data) override;
    bool DeviceLost(MidiHandle handle) override;

    // The devices of the last listing, in device-number order.
    const std::vector<ListedDevice>& ListedInputs();
    const std::vector<ListedDevice>& ListedOutputs();

    // The name a port reported by a back end is known by across runs.
    static std::string StableName(RtMidi::Api api, const std::string& reported);
    // The number of the listed `port` among the ports a back end reports now (RtMidi's
    // names, in its numbering): for ALSA, the port at its address if it still carries
    // its name; none when that place is empty or holds another port.
    static std::optional<unsigned> PortNumber(const std::vector<std::string>& reported,
                                              const std::string& port);

protected:
    MidiInputDelivery* DeliveryOf(MidiHandle handle) override;

private:
    struct Attachment;
    struct InputDevice;
    struct OutputDevice;

    std::vector<ListedDevice> List(bool input);
    // Lets go of every device of a JACK server that has gone away, then of its listing
    // client, so that a client of a new server can be made safely.
    void ForgetDeadServer();
    // Marks the open devices of a direction that the new listing no longer holds as they
    // were opened.
    template <typename Devices>
    void MarkLost(Devices& devices, const std::vector<ListedDevice>& listed);
    bool Gone(const Attachment& attachment, const std::vector<ListedDevice>& listed) const;
    void Detach(Attachment& attachment);
    // Watches the ALSA port RtMidi reports under this name (its address ends it).
    void WatchAlsaPort(const std::string& reported, Attachment& attachment);
    // The listed device that id names (the mapper stands for device 0).
    const ListedDevice* Resolve(uint32_t id, bool input);
    // Opens RtMidi's port of an input (or output) on the listed device.
    template <typename Port>
    uint32_t Attach(Port& port, const ListedDevice& device, bool input, Attachment& attachment);
    // Opens a port of the JACK client for an input (delivering there) or an output, and
    // connects it to the listed device.
    uint32_t AttachJack(const ListedDevice& device, bool input, MidiInputDelivery* delivery,
                        JackMidiPorts::Port*& port, Attachment& attachment);
    // Closes a port of the JACK client, if any, and forgets it.
    void LetGoJackPort(JackMidiPorts::Port*& port);
    // Sends one message on an open output.
    uint32_t Transmit(OutputDevice& device, const uint8_t* bytes, std::size_t count);
    // A name for the next port of the JACK client, new for every port opened.
    std::string NextPortName(bool input);
    InputDevice* FindInput(MidiHandle handle);
    OutputDevice* FindOutput(MidiHandle handle);

    const std::string clientName_;
    // First, so that it outlives every thread that may call it.
    DeviceChangeNotice notice_;
    unsigned portsMade_ = 0;
#ifdef QUORVIN_HAVE_JACK
    std::unique_ptr<JackPortList> jack_;
#endif
#ifdef QUORVIN_HAVE_ALSA
    std::unique_ptr<AlsaAnnounceWatch> alsa_;
#endif
    // Kept for listing: one RtMidi object per back end and direction (not JACK).
    std::map<RtMidi::Api, std::unique_ptr<RtMidiIn>> inputListers_;
    std::map<RtMidi::Api, std::unique_ptr<RtMidiOut>> outputListers_;
    std::optional<std::vector<ListedDevice>> inputs_;
    std::optional<std::vector<ListedDevice>> outputs_;
    std::map<MidiHandle, std::unique_ptr<InputDevice>> openInputs_;
    std::map<MidiHandle, std::unique_ptr<OutputDevice>> openOutputs_;
};
