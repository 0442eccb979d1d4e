/*
 * Row values reach the controller by two paths. A PacedFeedback queue, driven by a precise
 * single-shot timer, calls Send for each row it releases, which counts the row as told and puts
 * it. A settle timer, set for the next moment FeedbackCrossings names, puts the rows that must go
 * again without counting them. A busy timer holds back every put while the controller sets up a
 * preset, then sends the whole patch and runs what was queued behind it.
 */
#include "controller/feedback_sender.h"

#include "controller/controller_feedback.h"
#include "controller/layout_memory.h"
#include "controller/setup_file_send.h"
#include "midi/midi_output.h"
#include "platform/shell/dialogs.h"
#include "session/paced_steps.h"

#include <algorithm>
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
    settleTimer.setSingleShot(true);
    ConnectGuarded(dialogs, &settleTimer, &QTimer::timeout, &settleTimer, [this] {
        for (const int row : crossings.Due(SteadyNowMs()))
            Put(row);
        ArmSettle();
    });
    busyTimer.setSingleShot(true);
    ConnectGuarded(dialogs, &busyTimer, &QTimer::timeout, &busyTimer, [this] {
        SendPatch();
        // The continuation is taken out before it runs, so one that starts a new wait keeps its
        // own continuation rather than losing it here.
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
    crossings.TurnArrived(row, SteadyNowMs());
    ArmSettle();
}

void TFeedbackSender::Doubted(int row) {
    crossings.Doubted(row, SteadyNowMs());
    ArmSettle();
}

void TFeedbackSender::ArmSettle() {
    const std::optional<int64_t> due = crossings.NextDueMs();
    if (!due)
        return;
    // A due moment already past starts the timer at 0, which fires on the event loop's next pass.
    settleTimer.start(static_cast<int>(std::max<int64_t>(0, *due - SteadyNowMs())));
}

void TFeedbackSender::Send(int row) {
    if (port.PortState() == mosClosed)
        return;
    crossings.Told(row, SteadyNowMs());
    Put(row);
    ArmSettle();
}

void TFeedbackSender::Put(int row) {
    // Nothing goes during the set-up send or the busy wait; the busy timer's end sends every row
    // anyway.
    if (port.PortState() == mosClosed || setupSend.Running() || busyTimer.isActive())
        return;
    const ParamRow& param = kParamRows[static_cast<std::size_t>(row)];
    const auto [status, controller, value] = FeedbackControlChange(
        param.bcrChannel, param.bcrController, session.Value(row), param.shift);
    port.PutShort(status, controller, value);
}
