// "Send Sysex to  BCR": the controller set-up file from the current folder (else the
// installed copy), sent to the controller one SysEx message at a time while the window
// goes on. With the controller's input open each line waits for the controller's answer
// to the one before; without it, for a pause. The editor's layout is stored in a memory
// of the controller as well, and not sent at all when the controller holds it already;
// the check when the controller's ports open is the layout keeper's.
#include "app/tf_midi.h"

#include "controller/feedback_sender.h"
#include "controller/layout_keeper.h"
#include "controller/setup_file_send.h"
#include "controller/setup_file_split.h"
#include "history/history_controls.h"
#include "midi/midi_input.h"
#include "midi/midi_output.h"
#include "platform/shell/dialogs.h"
#include "platform/shell/ini_file.h"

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
    // Once it has set up the preset received, which it ignores messages for.
    setupSend->OnEnded = [this, idleText] {
        bLoadBCR->setText(idleText);
        bLoadBCR->setEnabled(true);
        feedback->SendPatchAfterBusy([this] { History->ControllerProgrammed(); });
        // Every line taken, "$store" too: the layout plays, from its memory.
        if (const int memory = std::exchange(storingIn, 0); memory > 0 && setupSend->Programmed())
            Layout->Act({LayoutFinding::Active, memory});
    };
}

// The memory is remembered in the settings file's [MidiDevices] section, where the
// controller's ports are; an editor that does not know the key leaves it alone.
void TfMidi::CreateLayoutKeeper() {
    const QString section = QStringLiteral("MidiDevices");
    const QString key = QStringLiteral("LayoutMemory");
    Layout = new TLayoutKeeper(
        {*tsMidi->findChild<QWidget*>(QStringLiteral("pnMidi")), *MidiPCtoBC,
         [this] { return MidiBCtoPC->PortState() == misOpen; }, *feedback, *setupSend,
         [this, section, key] { return iniFile ? iniFile->ReadInteger(section, key, 0) : 0; },
         [this, section, key](int memory) {
             try {
                 iniFile->WriteInteger(section, key, memory);
             } catch (const EIniFileError&) {
                 if (!std::exchange(iniWriteFailureSaid, true))
                     throw;
             }
         },
         [this] { bLoadBCRClick(); }},
        services.dialogs, this);
}

void TfMidi::bLoadBCRClick() {
    // A click that comes while the file is being sent starts no second send.
    if (setupSend->Running() || sendAsked)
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
    SplitSetupFile(bcrSetupStream);
    disabled.HandOver();
    // A file that is not the editor's layout goes as it is; for the layout the controller
    // is asked first what it holds.
    if (!SetupFileStoring(bcrSetupStream, 1)) {
        StartSetupSend(std::nullopt);
        return;
    }
    sendAsked = true;
    Layout->Survey(
        [this](const LayoutSurvey& answers) {
            sendAsked = false;
            DisabledWhileSending untilSent(bLoadBCR);
            SendLayout(answers);
            if (setupSend->Running())
                untilSent.HandOver();
        },
        true);
}

void TfMidi::SendLayout(const LayoutSurvey& answers) {
    const LayoutFinding finding = answers.Finding(Layout->Remembered());
    if (finding.kind == LayoutFinding::Active || finding.kind == LayoutFinding::Stored) {
        Layout->Act(finding);
        services.dialogs.ShowMessage(
            (finding.kind == LayoutFinding::Active
                 ? QStringLiteral("The BCR2000 plays the editor's layout already, kept in its "
                                  "memory %1: nothing was sent.")
                 : QStringLiteral("The BCR2000 holds the editor's layout in its memory %1: it "
                                  "was selected there, and the patch shown on it."))
                .arg(finding.memory));
        return;
    }
    if (const std::optional<int> memory = Layout->ChooseMemory(answers))
        StartSetupSend(memory);
}

void TfMidi::StartSetupSend(std::optional<int> memory) {
    std::vector<uint8_t> file = bcrSetupStream;
    std::string note;
    if (memory) {
        storingIn = *memory;
        file = *SetupFileStoring(bcrSetupStream, *memory);
        note = " The layout is stored in its memory " + std::to_string(*memory) + ".";
    }
    std::vector<SetupMessage> messages = SplitSetupFile(file);
    setupSend->Start(*MidiPCtoBC, file, std::move(messages), MidiBCtoPC->PortState() == misOpen,
                     std::move(note));
}
