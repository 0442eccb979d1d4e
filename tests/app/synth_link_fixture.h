#pragma once
// A real window with both instruments on loopback devices: "DW In"/"DW Out" towards the
// synthesizer, "BCR In"/"BCR Out" towards the controller. The simulated DW-6000 can be
// put behind "DW Out", so that it answers as the instrument would.
#include "controller/feedback_sender.h"
#include "sim/dw6000_sim.h"
#include "support/wait.h"
#include "synth/dw6000_sysex.h"
#include "widgets/controller_face.h"
#include "widgets/panel_geometry.h"
#include "window_fixture.h"

#include <QMouseEvent>

#include <algorithm>
#include <optional>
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
    // A left click on the key drawn in the lower button row's column, where the user's
    // lands: false when a widget lies over the key and would take the click. The
    // release is optional: elsewhere, at `releaseAt`.
    bool ClickLowerKey(int column, std::optional<QPointF> releaseAt = std::nullopt) {
        TControllerFace& face = *window->Wallpaper1;
        const QPointF at = QRectF(face.ControlRect(kLowerButtonRow, column)).center();
        if (face.childAt(at.toPoint()) != nullptr)
            return false;
        QMouseEvent press(QEvent::MouseButtonPress, at, face.mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&face, &press);
        const QPointF end = releaseAt.value_or(at);
        QMouseEvent release(QEvent::MouseButtonRelease, end, face.mapToGlobal(end), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&face, &release);
        return true;
    }

    // At least count messages, and none of a whole patch's still on its way.
    testing::AssertionResult ControllerGot(std::size_t count) {
        return WaitUntil("the controller to get " + std::to_string(count) + " messages", [&] {
            return midi.Sent("BCR Out").size() >= count && !window->Feedback().Sending();
        });
    }

    static Bytes Dump(const Dw6000Patch& patch) {
        const Dw6000Dump dump = MakeDump(patch);
        return Bytes(dump.begin(), dump.end());
    }

    Dw6000Sim synth;
    std::string bcrIn = "BCR In"; // the controller's input OpenOn remembers
};
