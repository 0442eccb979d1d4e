#include "controller/feedback_sender.h"

#include "controller/controller_feedback.h"
#include "controller/layout_memory.h"
#include "controller/setup_file_send.h"
#include "midi/midi_output.h"
#include "platform/shell/dialogs.h"
#include "session/paced_steps.h"

#include <utility>

TFeedbackSender::TFeedbackSender(TMidiOutput& port_, const TSetupFileSend& setupSend_,
                                 const PatchSession& session_, Dialogs& dialogs)
    : port(port_), setupSend(setupSend_), session(session_),
      pace(
          SteadyNowUs,
          [this](int64_t delayUs) { paceTimer.start(static_cast<int>((delayUs + 999) / 1000)); },
          [this](int row) { Send(row); }, [this] { return port.PortState() != mosClosed; }) {
    paceTimer.setSingleShot(true);
    paceTimer.setTimerType(Qt::PreciseTimer);
    ConnectGuarded(dialogs, &paceTimer, &QTimer::timeout, &paceTimer, [this] { pace.Due(); });
    busyTimer.setSingleShot(true);
    ConnectGuarded(dialogs, &busyTimer, &QTimer::timeout, &busyTimer, [this] {
        SendPatch();
        if (const std::function<void()> then = std::exchange(afterBusy, {}))
            then();
    });
}

void TFeedbackSender::RowsChanged(const RowSet& rows, bool wholePatch) {
    if (port.PortState() == mosClosed)
        return;
    pace.Add(rows, wholePatch);
}

void TFeedbackSender::SendPatch() {
    RowsChanged(RowSet().set(), true);
}

void TFeedbackSender::SendPatchAfterBusy(std::function<void()> then) {
    // A wait begun before keeps what was to follow it.
    if (afterBusy && then)
        then = [first = std::move(afterBusy), second = std::move(then)] {
            first();
            second();
        };
    if (then)
        afterBusy = std::move(then);
    busyTimer.start(kControllerBusyMs);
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
    if (port.PortState() == mosClosed || setupSend.Running() || busyTimer.isActive())
        return;
    const ParamRow& param = kParamRows[static_cast<std::size_t>(row)];
    const auto [status, controller, value] = FeedbackControlChange(
        param.bcrChannel, param.bcrController, session.Value(row), param.shift);
    port.PutShort(status, controller, value);
}
