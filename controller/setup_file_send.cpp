#include "controller/setup_file_send.h"

#include "midi/midi_output.h"
#include "platform/shell/dialogs.h"

#include <QCursor>
#include <QGuiApplication>

namespace {

// Room of the working buffer each message is copied into; a longer message gets a
// buffer of its own size.
constexpr std::size_t kMessageBufferRoom = 1001;

} // namespace

// The busy cursor while the send runs, restored however it ends.
class TSetupFileSend::BusyCursor {
public:
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

TSetupFileSend::TSetupFileSend(Dialogs& dialogs_, QObject* parent)
    : QObject(parent), dialogs(dialogs_) {
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    ConnectGuarded(dialogs, &timer, &QTimer::timeout, this, [this] { Step(); });
    messageBuffer.reserve(kMessageBufferRoom);
}

TSetupFileSend::~TSetupFileSend() = default;

void TSetupFileSend::Start(TMidiOutput& port_, const std::vector<uint8_t>& file,
                           std::vector<SetupMessage> messages_, bool checked_,
                           std::string doneNote_) {
    port = &port_;
    doneNote = std::move(doneNote_);
    programmed = false;
    bytes = file;
    messages = std::move(messages_);
    sent = 0;
    due = std::chrono::steady_clock::now();
    busy = std::make_unique<BusyCursor>();
    if (!checked_) {
        Step();
        return;
    }
    std::vector<std::vector<uint8_t>> lines;
    lines.reserve(messages.size());
    for (const SetupMessage& message : messages) {
        const auto first = bytes.begin() + static_cast<std::ptrdiff_t>(message.position);
        lines.emplace_back(first, first + static_cast<std::ptrdiff_t>(message.length));
    }
    checked = std::make_unique<CheckedSetupSend>(std::move(lines));
    Apply(checked->Start());
}

void TSetupFileSend::Received(std::span<const uint8_t> message) {
    if (checked)
        Apply(checked->Received(message));
}

// Paced, the timer ends each pause; checked, it ends the wait for an answer. A timer may
// fire a little early: the rest of the pause is waited for before anything goes out.
void TSetupFileSend::Step() {
    if (checked) {
        Apply(checked->TimedOut());
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now < due) {
        timer.start(std::chrono::ceil<std::chrono::milliseconds>(due - now));
        return;
    }
    if (sent == messages.size()) {
        const std::size_t total = messages.size();
        End();
        // Nothing tells whether the controller took every line, and a line lost on the way
        // costs all the lines after it: the user is told so, not that the send worked.
        dialogs.ShowMessage(
            QStringLiteral("The %1 messages of the set-up file went to the BCR2000 unchecked: "
                           "without the controller's input the editor cannot hear its "
                           "answers. If a line was lost on the way, the controller refused it "
                           "and every line after it, since it takes lines only in sequence. "
                           "To have each line checked, choose the controller's input on the "
                           "\"Midi\" page and send again.")
                .arg(total));
        return;
    }
    if (SendOne(sent))
        timer.start(kPauseAfterMessage);
}

void TSetupFileSend::Apply(const CheckedSendStep& step) {
    for (std::size_t message : step.send)
        if (!SendOne(message))
            return;
    if (step.state == CheckedSendStep::Waiting) {
        // An answer that was not the awaited one sends nothing and leaves the wait as it is.
        if (!step.send.empty())
            timer.start(checked->AnswerWaitMs());
        return;
    }
    programmed = step.state == CheckedSendStep::Done;
    End();
    if (step.state == CheckedSendStep::Done)
        dialogs.ShowMessage(QString::fromStdString(step.text + doneNote));
    else
        dialogs.MessageDlg(QString::fromStdString(step.text), DialogType::Warning,
                           DialogButtons::Ok);
}

bool TSetupFileSend::SendOne(std::size_t message) {
    if (OutputClosed())
        return false;
    try {
        sent = message;
        SendNext();
    } catch (...) {
        End();
        ShowException(dialogs, std::current_exception());
        return false;
    }
    if (OnProgress)
        OnProgress(sent, messages.size());
    return true;
}

bool TSetupFileSend::OutputClosed() {
    if (port->PortState() != mosClosed)
        return false;
    const std::size_t total = messages.size();
    End();
    dialogs.MessageDlg(QStringLiteral("The controller output closed during the send of the "
                                      "set-up file: %1 of its %2 messages were sent.")
                           .arg(sent)
                           .arg(total),
                       DialogType::Warning, DialogButtons::Ok);
    return true;
}

void TSetupFileSend::SendNext() {
    const SetupMessage& message = messages[sent];
    const auto first = bytes.begin() + static_cast<std::ptrdiff_t>(message.position);
    messageBuffer.assign(first, first + static_cast<std::ptrdiff_t>(message.length));
    port->PutLong(messageBuffer.data(), static_cast<uint16_t>(messageBuffer.size()));
    ++sent;
    due = std::chrono::steady_clock::now() + kPauseAfterMessage;
}

// What OnEnded raises reaches the error box here: the timer's signal is not to be
// unwound through.
void TSetupFileSend::End() {
    timer.stop();
    port = nullptr;
    checked.reset();
    busy.reset();
    if (!OnEnded)
        return;
    try {
        OnEnded();
    } catch (...) {
        ShowException(dialogs, std::current_exception());
    }
}
