#pragma once
// Controller feedback: a row's value sent back to its control, so the BCR2000 shows a
// patch that did not come from its own controls. It is the session's controller outlet:
// every change not made on the controller reaches the controller through it. Nothing
// goes while the set-up file is being sent, nor while the controller sets up a preset
// after it; then every row goes. A whole patch's messages go 1 ms apart on a timer, and a
// value the controller may not show (crossed by a turn, or sent in its dead time) goes
// again on another once the control is still; the window's thread never waits for them.
#include "controller/feedback_crossings.h"
#include "controller/paced_feedback.h"
#include "session/patch_session.h"

#include <QTimer>

#include <functional>

class Dialogs;
class TMidiOutput;
class TSetupFileSend;

class TFeedbackSender : public PatchSession::ControllerOutlet {
public:
    TFeedbackSender(TMidiOutput& port, const TSetupFileSend& setupSend, const PatchSession& session,
                    Dialogs& dialogs);

    // A whole patch's rows are spaced at least 1 ms apart, each with the value it holds
    // when its message goes.
    void RowsChanged(const RowSet& rows, bool wholePatch) override;
    // Every row, as after the controller was programmed: its controls were reset to the
    // set-up file's defaults, and its first turn must move from the patch's value.
    void SendPatch();
    // The same once the controller has set up a preset it received or loaded: until
    // then it ignores what comes, so nothing goes to it; then every row, then `then`.
    void SendPatchAfterBusy(std::function<void()> then = {});
    // A turn of the row's control is in the rows: when the editor's own message for that
    // control crossed it, the row's value goes back once the control is still.
    void TurnApplied(int row) override;
    // The editor's own older value for the row came back from the controller while a
    // newer one was on its way: the row's value goes again once the control is still.
    void Doubted(int row);
    // A whole patch's messages are still on their way.
    bool Sending() const { return pace.Waiting(); }

private:
    // The row's value to its control, counted as told.
    void Send(int row);
    // The same, not counted: a row that goes again.
    void Put(int row);
    // The settle timer runs until the next row due to go again.
    void ArmSettle();

    TMidiOutput& port;
    const TSetupFileSend& setupSend;
    const PatchSession& session;
    FeedbackCrossings crossings;
    QTimer settleTimer;
    QTimer paceTimer;
    PacedFeedback pace;
    QTimer busyTimer;
    std::function<void()> afterBusy;
};
