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
// Each MIDI system is a back end of its own (MidiBackEnd): JACK on libjack
// (JackBackEnd), ALSA and the platform's own through RtMidi (RtMidiBackEnd). What is
// common stays here: handles, unique names, lost devices.
//
// Devices coming and going are heard from JACK (its port notices, and the server's
// files while no server runs) and from ALSA's announce port. An open device is lost
// when its port has gone since it was opened, even if one of the same name is back.
// When the JACK server goes away, its devices are let go at the next call that lists
// or opens, before any client of a new server is made; their handles stay open, lost.
// A client renewed (RenewClient) is let go the same way, and a new one made at once.
// A JACK connection may carry messages only a little after Open returns (DeviceReady).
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
#include "platform/midi_services/midi_back_end.h"
#include "platform/midi_services/midi_input_delivery.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class RtMidiServices : public DeliveringMidiServices {
public:
    // One listed device: the back end it belongs to (its place in the listing order),
    // its port as the back end reported it (for ALSA with its address), its full name
    // there (stable: no ALSA numbers) and the unique name it is listed under.
    struct ListedDevice {
        std::size_t backEnd;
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
    uint32_t OutputErrorText(uint32_t code, std::string& text) override;

    void WatchDevices(MidiDevicesChanged changed, void* data) override;
    bool DeviceLost(MidiHandle handle) override;
    bool RenewClient(MidiHandle handle) override;
    bool DeviceReady(MidiHandle handle) override;

    // The devices of the last listing, in device-number order.
    const std::vector<ListedDevice>& ListedInputs();
    const std::vector<ListedDevice>& ListedOutputs();

protected:
    MidiInputDelivery* DeliveryOf(MidiHandle handle) override;

private:
    // An open device, either way: its back end, the port it was opened on and the link
    // to it (none once let go with a server that ended), and for an input its delivery,
    // for an output the callback of its long messages.
    struct Device {
        std::size_t backEnd = 0;
        std::string port;
        std::unique_ptr<MidiInputDelivery> delivery;
        MidiDriverCallback callback = nullptr;
        void* data = nullptr;
        // After the delivery: it goes first, and with it the thread that delivers.
        std::unique_ptr<MidiBackEnd::Link> link;
        bool lost = false;
    };
    using Devices = std::map<MidiHandle, std::unique_ptr<Device>>;

    std::vector<ListedDevice> List(bool input);
    // Lets go of every device of a server that has ended, then of its back end's hold
    // on that server, so that a client of a new server can be made safely.
    void ForgetEndedServers();
    // Marks the open devices of a direction that the new listing no longer holds as they
    // were opened.
    void MarkLost(Devices& devices, const std::vector<ListedDevice>& listed);
    // The listed device that id names (the mapper stands for device 0).
    const ListedDevice* Resolve(uint32_t id, bool input);
    uint32_t Open(uint32_t id, bool input, MidiDriverCallback callback, void* data,
                  MidiHandle& handle);
    Device* Find(Devices& devices, MidiHandle handle);

    const std::string clientName_;
    // First, so that it outlives every thread that may call it.
    DeviceChangeNotice notice_;
    // In listing order; before the devices, which hold links into them.
    std::vector<std::unique_ptr<MidiBackEnd>> backEnds_;
    std::optional<std::vector<ListedDevice>> inputs_;
    std::optional<std::vector<ListedDevice>> outputs_;
    Devices openInputs_;
    Devices openOutputs_;
};
