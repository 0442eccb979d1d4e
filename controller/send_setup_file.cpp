// "Send Sysex to  BCR": the controller set-up file from the current folder (else the
// installed copy), sent to the controller one SysEx message at a time. The send blocks
// the window by design; the controller's replies wait in the input port and are ignored
// afterwards.
#include "app/tf_midi.h"

#include "controller/setup_file_split.h"
#include "midi/midi_output.h"
#include "platform/shell/dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPushButton>

#include <chrono>
#include <thread>

namespace {

// The controller takes a line only after the one before it is done with.
constexpr auto kPauseAfterMessage = std::chrono::milliseconds(10);
// Room of the working buffer each message is copied into; a longer message gets a
// buffer of its own size.
constexpr std::size_t kMessageBufferRoom = 1001;

// The busy cursor while the window handles nothing else, restored however the send ends.
class BusyCursor {
public:
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// The button comes back however the send ends, so a failed send can be tried again.
class DisabledWhileSending {
public:
    explicit DisabledWhileSending(QPushButton* button_) : button(button_) {
        button->setEnabled(false);
    }
    ~DisabledWhileSending() { button->setEnabled(true); }
    DisabledWhileSending(const DisabledWhileSending&) = delete;
    DisabledWhileSending& operator=(const DisabledWhileSending&) = delete;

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
    connect(bLoadBCR, &QPushButton::clicked, this,
            Guarded(services.dialogs, [this] { bLoadBCRClick(); }));
}

void TfMidi::bLoadBCRClick() {
    const QString path = FindSetupFile(services.currentFolder, services.dataFolder);
    if (path.isEmpty()) {
        services.dialogs.ShowMessage(QStringLiteral("Can't Find BCR sysex file (Quorvin.SYX) "));
        return;
    }
    const DisabledWhileSending disabled(bLoadBCR);

    bcrSetupStream.clear();
    bcrSetupStream = ReadWholeFile(path);

    if (MidiPCtoBC->PortState() == mosClosed) {
        services.dialogs.MessageDlg(QStringLiteral("No Midi output device selected for the BCR"),
                                    DialogType::Warning, DialogButtons::Ok);
        return;
    }

    // Split first: a message too long to send refuses the file before anything of it
    // reaches the controller.
    const std::vector<SetupMessage> messages = SplitSetupFile(bcrSetupStream);
    const BusyCursor busy;
    std::vector<uint8_t> messageBuffer;
    messageBuffer.reserve(kMessageBufferRoom);
    for (const SetupMessage& message : messages) {
        const auto first = bcrSetupStream.begin() + static_cast<std::ptrdiff_t>(message.position);
        messageBuffer.assign(first, first + static_cast<std::ptrdiff_t>(message.length));
        MidiPCtoBC->PutLong(messageBuffer.data(), static_cast<uint16_t>(messageBuffer.size()));
        std::this_thread::sleep_for(kPauseAfterMessage);
    }
}
