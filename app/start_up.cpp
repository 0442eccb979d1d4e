// The window's start-up and shut-down, step by step in their fixed order.
#include "app/tf_midi.h"
#include "instrument_finder/instrument_finder.h"

#include "app/window_scale.h"
#include "controller/layout_keeper.h"
#include "midi/midi_input.h"
#include "platform/shell/application.h"
#include "platform/shell/dialogs.h"
#include "platform/shell/ini_file.h"
#include "synth/panel_follow_controls.h"
#include "synth/synth_channel.h"
#include "widgets/controller_face.h"
#include "widgets/mbadsr2.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QMetaObject>
#include <QTabWidget>
#include <QToolButton>

#include <algorithm>

namespace {

const char* const kDonateSection = "Donate";
const char* const kDonateKey = "Button";

// The envelope picture both graphs show until the first patch arrives, as
// (index, value) in the order they are set.
constexpr int kStartShape[][2] = {{7, 0}, {1, 31}, {3, 20}, {5, 10},
                                  {0, 5}, {2, 1},  {4, 31}, {6, 10}};

void GiveStartShape(Tmbadsr2& graph) {
    for (const auto& [index, value] : kStartShape)
        graph.SetValue(value, index);
    graph.update();
}

} // namespace

void TfMidi::FormCreate() {
    // 1. Empty input lists.
    lbCtrlIn->clear();
    lbMidiIn->clear();

    // 2. Without any MIDI input the program cannot work: say so, and end once start-up
    // has finished.
    if (!HasInputDevice()) {
        services.dialogs.MessageDlg(
            QStringLiteral("You need a Midi interface for this program to work."),
            DialogType::Error, DialogButtons::Ok);
        if (auto* application = qobject_cast<Application*>(QCoreApplication::instance()))
            application->Terminate();
    }

    // 3. The four port lists, each ending in "None".
    FillPortLists();

    // 4. No port chosen yet.
    iMidiIn = -1;
    iMidiOut = -1;
    iCtrlIn = -1;
    iCtrlOut = -1;

    // 5. The SysEx reception and set-up file streams come with their senders.

    // 6. The settings file beside the executable.
    iniFile = std::make_unique<IniFile>(
        QDir(services.iniFolder).filePath(IniFileNameFor(QCoreApplication::applicationFilePath())));

    // 7. Both graphs show the start-up envelope.
    GiveStartShape(*VCAadsr);
    GiveStartShape(*VCFadsr);

    // 8. Donate button as the settings file says.
    sbDonate->setVisible(iniFile->ReadBool(kDonateSection, kDonateKey, true));

    // The synthesizer's channel, before anything is sent to it.
    SynthChannel->Restore(*iniFile, Synth());
    PanelFollow->Restore(*iniFile);

    // No device remembered for any port, not even "None": a first start.
    const bool firstStart = std::ranges::all_of(kPortTable, [this](const PortDescription& port) {
        return iniFile
            ->ReadString(
                QStringLiteral("MidiDevices"),
                QString::fromLatin1(port.key.data(), static_cast<qsizetype>(port.key.size())),
                QString())
            .isEmpty();
    });

    // 9. The four ports as they were chosen last time.
    RestorePorts();

    // 10. The parameter-change messages are built by the synthesizer link as they go.

    // 11. The parameter table, tied to the value labels on the panel.
    FillParamTable(params, [this](const QString& name) {
        return Wallpaper1->findChild<QLabel*>(name, Qt::FindDirectChildrenOnly);
    });
    ShowNoPatchYet(true);

    // 12. Ask the synthesizer for its patch, as the "Get Patch From DW6000" button does,
    // and once more if no dump answers (the connections are new). An output that fails
    // here is shown in the error box; the window still needs the steps after it.
    Guarded(services.dialogs, [this] { AskForPatchOnNewLinks(); })();

    // 13. Until all four ports are chosen, and their devices there, the user is sent to
    // the "Midi" page.
    pcGraphMidi->setCurrentWidget(AllChosenAndPresent(portChoices) ? tsEdit : tsMidi);

    // Only now, with the table built, may input reach the parameter operations.
    AttachInputHandler(MidiSynthToPC, &TfMidi::MidiSynthToPCMidiInput);
    AttachInputHandler(MidiBCtoPC, &TfMidi::MidiBCtoPCMidiInput);

    // Whether the controller holds the editor's layout, once the synthesizer was asked.
    Layout->StartUpDone();

    // A first start, or a remembered device that is not here: the instruments are looked
    // for once the window runs.
    const bool someAbsent =
        std::ranges::any_of(portChoices, [](const PortChoice& choice) { return choice.absent; });
    if (firstStart || someAbsent)
        QMetaObject::invokeMethod(this, Guarded(services.dialogs, [this] { Finder->Find(); }),
                                  Qt::QueuedConnection);
}

void TfMidi::AttachInputHandler(TMidiInput* port, void (TfMidi::*handler)()) {
    port->OnMidiInput = [this, handler](QObject*) { (this->*handler)(); };
    // Events that came while a start-up dialog was open were left waiting in the port;
    // they are handled once the event loop runs, in order, before any that come later.
    QMetaObject::invokeMethod(this,
                              Guarded(services.dialogs, [this, handler] { (this->*handler)(); }),
                              Qt::QueuedConnection);
}

void TfMidi::FormDestroy() {
    // 1. Close the ports, then 2. remember the devices chosen.
    ClosePorts();
    WriteDeviceNames();

    // 3. The streams and 4. the value-name lists go with the window.

    // 5. The donate button's visibility, unchanged since start-up.
    iniFile->WriteBool(kDonateSection, kDonateKey, !sbDonate->isHidden());

    // The window's size, for the next start.
    WindowScale->Remember(*iniFile);
}
