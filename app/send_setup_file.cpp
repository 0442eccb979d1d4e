// "Send Sysex to  BCR": the controller set-up file from the current folder (else the
// installed copy), sent to the controller one SysEx message at a time while the window
// goes on. With the controller's input open each line waits for the controller's answer
// to the one before; without it, for a pause.
#include "app/tf_midi.h"

#include "controller/feedback_sender.h"
#include "controller/setup_file_send.h"
#include "controller/setup_file_split.h"
#include "history/history_controls.h"
#include "midi/midi_input.h"
#include "midi/midi_output.h"
#include "platform/shell/dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>

#include <utility>

namespace {

// The button comes back however the click ends, so a failed send can be tried again;
// a send that starts takes it over and enables it when it ends.
class DisabledWhileSending {
public:
    explicit DisabledWhileSending(QPushButton* button_) : button(button_) {
        button->setEnabled(false);
    }
    ~DisabledWhileSending() {
        if (button != nullptr)
            button->setEnabled(true);
    }
    DisabledWhileSending(const DisabledWhileSending&) = delete;
    DisabledWhileSending& operator=(const DisabledWhileSending&) = delete;

    void HandOver() { button = nullptr; }

private:
    QPushButton* button;
};

// The set-up file the send takes: the current folder's, else the one installed with the
// program, so that an editor started from a menu finds it; empty when neither is there.
QString FindSetupFile(const QString& currentFolder, const QString& dataFolder) {
    for (const QString& folder : {currentFolder, dataFolder}) {
        const QString path = QDir(folder).filePath(QString::fromLatin1(kSetupFileName));
        if (!folder.isEmpty() && QFileInfo::exists(path))
            return path;
    }
    return {};
}

std::vector<uint8_t> ReadWholeFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ESetupFileError("Cannot open " + QDir::toNativeSeparators(path).toStdString() + ": " +
                              file.errorString().toStdString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw ESetupFileError("Cannot read " + QDir::toNativeSeparators(path).toStdString() + ": " +
                              file.errorString().toStdString());
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

} // namespace

void TfMidi::ConnectControllerLink() {
    ConnectGuarded(services.dialogs, bLoadBCR, &QPushButton::clicked, this,
                   [this] { bLoadBCRClick(); });
    setupSend = new TSetupFileSend(services.dialogs, this);
    // The button shows how far the send has come, and its own text again after.
    const QString idleText = bLoadBCR->text();
    setupSend->OnProgress = [this](std::size_t sent, std::size_t total) {
        bLoadBCR->setText(QStringLiteral("Sending %1 of %2").arg(sent).arg(total));
    };
    // However the send ended, the controller's controls were reset by the lines it took:
    // they are shown the patch again, so that no knob jumps at its first turn.
    setupSend->OnEnded = [this, idleText] {
        bLoadBCR->setText(idleText);
        bLoadBCR->setEnabled(true);
        feedback->SendPatch();
        History->ControllerProgrammed();
    };
}

void TfMidi::bLoadBCRClick() {
    // A click that comes while the file is being sent starts no second send.
    if (setupSend->Running())
        return;
    const QString path = FindSetupFile(services.currentFolder, services.dataFolder);
    if (path.isEmpty()) {
        services.dialogs.ShowMessage(QStringLiteral("Can't Find BCR sysex file (Quorvin.SYX) "));
        return;
    }
    DisabledWhileSending disabled(bLoadBCR);

    bcrSetupStream.clear();
    bcrSetupStream = ReadWholeFile(path);

    if (MidiPCtoBC->PortState() == mosClosed) {
        // A device chosen but closed is one that is not there (or refused to open); with
        // none chosen, the synthesizer's output has taken the controller's device.
        const std::string& chosen = portChoices[static_cast<std::size_t>(PortId::CtrlOut)].name;
        const QString text =
            !chosen.empty()
                ? QStringLiteral("The controller's output device \"%1\" is not connected; "
                                 "nothing was sent.")
                      .arg(QString::fromStdString(chosen))
                : QStringLiteral("No Midi output device selected for the BCR");
        services.dialogs.MessageDlg(text, DialogType::Warning, DialogButtons::Ok);
        return;
    }

    // Split first: a message too long to send refuses the file before anything of it
    // reaches the controller.
    std::vector<SetupMessage> messages = SplitSetupFile(bcrSetupStream);
    disabled.HandOver();
    setupSend->Start(*MidiPCtoBC, bcrSetupStream, std::move(messages),
                     MidiBCtoPC->PortState() == misOpen);
}
