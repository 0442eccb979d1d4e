#include "controller/feedback_sender.h"

#include "controller/controller_feedback.h"
#include "controller/setup_file_send.h"
#include "midi/midi_output.h"

#include <chrono>
#include <thread>

TFeedbackSender::TFeedbackSender(TMidiOutput& port_, const TSetupFileSend& setupSend_,
                                 const PatchSession& session_)
    : port(port_), setupSend(setupSend_), session(session_) {}

void TFeedbackSender::RowsChanged(const RowSet& rows, bool wholePatch) {
    if (port.PortState() == mosClosed)
        return;
    for (int row = 0; row < kParamCount; ++row) {
        if (!rows.test(static_cast<std::size_t>(row)))
            continue;
        Send(row);
        if (wholePatch)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void TFeedbackSender::SendPatch() {
    RowsChanged(RowSet().set(), true);
}

void TFeedbackSender::TurnApplied(int row) {
    if (crossings.TurnArrived(row, SteadyNowMs()))
        Put(row);
}

void TFeedbackSender::Send(int row) {
    if (port.PortState() == mosClosed)
        return;
    crossings.Told(row, SteadyNowMs());
    Put(row);
}

void TFeedbackSender::Put(int row) {
    if (port.PortState() == mosClosed || setupSend.Running())
        return;
    const ParamRow& param = kParamRows[static_cast<std::size_t>(row)];
    const auto [status, controller, value] = FeedbackControlChange(
        param.bcrChannel, param.bcrController, session.Value(row), param.shift);
    port.PutShort(status, controller, value);
}
