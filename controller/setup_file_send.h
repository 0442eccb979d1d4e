#pragma once
// The set-up file sent to the controller one message at a time, paced by a single-shot
// timer rather than by sleeping: the window goes on repainting and handling input while
// the controller takes the file, and a click that comes meanwhile finds the send running
// instead of waiting to start a second one. Checked, each message waits instead for the
// controller's answer to the BCL line before it.
#include "controller/checked_setup_send.h"
#include "controller/setup_file_split.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

class Dialogs;
class TMidiOutput;

class TSetupFileSend : public QObject {
public:
    // The controller takes a message only after the one before it is done with: no
    // message goes out sooner than this after the one before, nor does the send end
    // sooner after the last.
    static constexpr std::chrono::milliseconds kPauseAfterMessage{10};

    TSetupFileSend(Dialogs& dialogs, QObject* parent);
    ~TSetupFileSend() override;

    bool Running() const { return port != nullptr; }
    // The last send was checked and every line of it taken.
    bool Programmed() const { return programmed; }

    // Sends the messages of file through port, the first one now; the cursor is busy
    // until the send ends. A port that closes stops the send with a warning, a port that
    // fails stops it with the error. Checked, each BCL line goes once the controller has
    // answered the one before, instead of a pause later; the end, a refusal and a line left
    // unanswered are told to the user. Paced, the end tells that the send went unchecked.
    // doneNote follows the checked send's message of success.
    void Start(TMidiOutput& port, const std::vector<uint8_t>& file,
               std::vector<SetupMessage> messages, bool checked, std::string doneNote = {});
    // A message from the controller's input; only a checked send waits for any.
    void Received(std::span<const uint8_t> message);

    // After each message: how many went out, of how many.
    std::function<void(std::size_t sent, std::size_t total)> OnProgress;
    // Once the send has ended, however it ended; not when the sender is destroyed.
    std::function<void()> OnEnded;

private:
    class BusyCursor;

    void Step();
    void Apply(const CheckedSendStep& step);
    // Sends message and counts it; false when the send stopped at a closed or failing port.
    bool SendOne(std::size_t message);
    bool OutputClosed();
    void SendNext();
    void End();

    Dialogs& dialogs;
    QTimer timer;
    TMidiOutput* port = nullptr;
    std::vector<uint8_t> bytes;
    std::vector<SetupMessage> messages;
    std::size_t sent = 0;
    std::chrono::steady_clock::time_point due;
    std::vector<uint8_t> messageBuffer;
    std::unique_ptr<CheckedSetupSend> checked; // while a checked send runs
    std::string doneNote;
    bool programmed = false;
    std::unique_ptr<BusyCursor> busy;
};
