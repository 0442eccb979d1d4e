#include "e2e/setup_send.h"

#include "e2e/sim_readings.h"
#include "support/wait.h"
#include "synth/param_rows.h"

#include <algorithm>
#include <chrono>
#include <thread>

std::optional<SetupSend> SendSetupFile(ShownEditor& shown, SimProcess& sim, ControllerTap& tap) {
    const std::size_t heardBefore = tap.Messages().size(), xrunsBefore = tap.Xruns().size();
    if (!shown.Click(823, 551)) // "Send Sysex to  BCR" below the port lists
        return std::nullopt;
    SetupSend send;
    const std::string last = "BCR2000: BCL " + std::to_string(kSetupLines - 1) + " ";
    for (const std::string& line :
         LinesUntil(sim, [&](const std::string& line) { return line.rfind(last, 0) == 0; }))
        send.Take(line);
    WaitUntil(
        "every line of the set-up file and the patch after it at the tap",
        [&] { return tap.Messages().size() >= heardBefore + kSetupLines + kParamCount; },
        std::chrono::seconds(1));
    // An xrun is reported a few periods after the cycle it hit.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    send.heard = Since(tap.Messages(), heardBefore);
    const auto lastLine = std::find_if(send.heard.rbegin(), send.heard.rend(),
                                       [](const ControllerTap::Heard& h) { return h.index >= 0; });
    send.patchAfter.assign(lastLine.base(), send.heard.end());
    send.heard.erase(lastLine.base(), send.heard.end());
    send.xruns = Since(tap.Xruns(), xrunsBefore);
    // The message that the send went unchecked, which ends it.
    if (!shown.KeysTo("Quorvin", {"Return"}))
        return std::nullopt;
    return send;
}
