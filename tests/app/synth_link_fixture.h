#pragma once
// A real window with both instruments on loopback devices: "DW In"/"DW Out" towards the
// synthesizer, "BCR In"/"BCR Out" towards the controller. The simulated DW-6000 can be
// put behind "DW Out", so that it answers as the instrument would.
#include "sim/dw6000_sim.h"
#include "synth/dw6000_sysex.h"
#include "support/wait.h"
#include "window_fixture.h"

#include <algorithm>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

class SynthLinkTest : public FourDevicesTest {
protected:
    // Remembers the four devices (or "None"), the synthesizer's channel 1 as chosen by the
    // user, and opens the window; the queued first call of the input handler runs before
    // this returns.
    void OpenOn(const std::string& synthOut = "DW Out", const std::string& bcrOut = "BCR Out") {
        folder.Write(IniName(),
                     QByteArray::fromStdString(DevicesIni("DW In", synthOut, bcrIn, bcrOut) +
                                               "SynthChannelSource=chosen\n"));
        Open();
        Settle();
    }

    // The simulated synthesizer answers whatever the editor sends it.
    void ConnectSynth() {
        midi.Connect("DW Out", [this](const Bytes& bytes) {
            for (const Bytes& reply : synth.Receive(bytes.data(), bytes.size()))
                midi.Inject("DW In", reply);
        });
    }

    // Hands bytes to the synthesizer input and lets the window handle them.
    void FromSynth(const Bytes& bytes) {
        midi.Inject("DW In", bytes);
        midi.WaitDelivered("DW In");
        Settle();
    }

    std::vector<Bytes> SentTo(const std::string& output) const {
        std::vector<Bytes> messages;
        for (const auto& sent : midi.Sent(output))
            messages.push_back(sent.bytes);
        return messages;
    }

    // Waits for the controller to have received count messages.
    testing::AssertionResult ControllerGot(std::size_t count) {
        return WaitUntil("the controller to get " + std::to_string(count) + " messages",
                         [&] { return midi.Sent("BCR Out").size() >= count; });
    }

    static Bytes Dump(const Dw6000Patch& patch) {
        const Dw6000Dump dump = MakeDump(patch);
        return Bytes(dump.begin(), dump.end());
    }

    Dw6000Sim synth;
    std::string bcrIn = "BCR In"; // the controller's input OpenOn remembers
};
