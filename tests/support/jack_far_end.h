#pragma once
// The far end of a JACK test, an instrument say: clients of the test's own with one
// port each way, named "<name>-tx:out" (a source) and "<name>-rx:in" (a sink), which
// record what they receive. Made again under the same name, it comes back as it was.
#include "platform/midi_services/rtmidi_output_close.h"
#include "sim/message_ring.h"

#include <rtmidi/RtMidi.h>

#include <cstdint>
#include <string>
#include <vector>

class FarEnd {
public:
    explicit FarEnd(const std::string& name)
        : name_(name), out_(RtMidi::UNIX_JACK, name + "-tx"), in_(RtMidi::UNIX_JACK, name + "-rx") {
        out_.openVirtualPort("out");
        in_.ignoreTypes(false, false, false);
        in_.setCallback(&FarEnd::OnMessage, this);
        in_.openVirtualPort("in");
    }
    ~FarEnd() { CloseRtMidiOutput(out_); }
    FarEnd(const FarEnd&) = delete;
    FarEnd& operator=(const FarEnd&) = delete;
    std::string Source() const { return name_ + "-tx:out"; }
    std::string Sink() const { return name_ + "-rx:in"; }
    void Send(const std::vector<uint8_t>& bytes) { out_.sendMessage(bytes.data(), bytes.size()); }
    // Main thread only.
    std::vector<std::vector<uint8_t>> Received() {
        for (std::vector<uint8_t> message; ring_.Take(message);)
            received_.push_back(message);
        return received_;
    }

private:
    // On JACK's process thread, which must not wait for the test's thread.
    static void OnMessage(double, std::vector<unsigned char>* message, void* self) {
        static_cast<FarEnd*>(self)->ring_.Put(message->data(), message->size());
    }
    // Declared before the ports so they outlive them: the input's callback runs on the
    // JACK thread until its port is gone.
    const std::string name_;
    MessageRing ring_{1 << 20};
    std::vector<std::vector<uint8_t>> received_;
    RtMidiOut out_;
    RtMidiIn in_;
};
