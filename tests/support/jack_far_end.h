#pragma once
// The far end of a JACK test, an instrument say: clients of the test's own with one
// port each way, named "<name>-tx:out" (a source) and "<name>-rx:in" (a sink), which
// record what they receive. Made again under the same name, it comes back as it was.
#include "platform/midi_services/rtmidi_output_close.h"

#include <rtmidi/RtMidi.h>

#include <cstdint>
#include <mutex>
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
    std::vector<std::vector<uint8_t>> Received() {
        std::lock_guard guard(lock_);
        return received_;
    }

private:
    static void OnMessage(double, std::vector<unsigned char>* message, void* self) {
        auto* far = static_cast<FarEnd*>(self);
        std::lock_guard guard(far->lock_);
        far->received_.emplace_back(message->begin(), message->end());
    }
    // Declared before the ports so they outlive them: the input's callback runs on the
    // JACK thread until its port is gone.
    const std::string name_;
    std::mutex lock_;
    std::vector<std::vector<uint8_t>> received_;
    RtMidiOut out_;
    RtMidiIn in_;
};
