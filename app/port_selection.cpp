// The four port lists of the "Midi" page, drawn from the port choices' model and carrying
// out its steps: filling the lists, choosing a device for each port, the settings file
// that remembers the choice, and following the devices as they come and go.
//
// A dialog runs an event loop of its own, in which the devices notice may come: a
// refill then would shift the rows under the choice that opened the question. While a
// choice runs, a refill asked for waits, and runs once it is done. Errors a refill meets
// are said after it, so a dialog never holds back the ports still to be opened.
#include "app/tf_midi.h"
#include "controller/controller_loop.h"
#include "controller/layout_keeper.h"
#include "instrument_finder/instrument_finder.h"
#include "library/patch_library.h"

#include "midi/midi_device_watch.h"
#include "midi/midi_input.h"
#include "midi/midi_output.h"
#include "platform/shell/dialogs.h"
#include "platform/shell/ini_file.h"
#include "synth/synth_channel.h"
#include "synth/synth_port.h"

#include <QEvent>
#include <QListWidget>
#include <QMetaObject>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTimer>

#include <algorithm>
#include <array>
#include <functional>
#include <utility>

namespace {

const QString kDevicesSection = QStringLiteral("MidiDevices");
// Follows the name of a chosen device that is not there now, and of one that is there
// but whose port could not be opened or connected.
const QString kAbsentMark = QStringLiteral(" (absent)");
const QString kUnconnectedMark = QStringLiteral(" (not connected)");
const QColor kAbsentColour(128, 128, 128);
// A synthesizer answers a dump request within milliseconds; one not answered by then
// never reached it.

QString Text(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::size_t Slot(PortId port) {
    return static_cast<std::size_t>(port);
}

// The window's side of each port: its list, its index field and its port component.
struct PortWidgets {
    QListWidget* TfMidi::*list;
    int32_t TfMidi::*index;
    TMidiInput* TfMidi::*input;
    TMidiOutput* TfMidi::*output;
};
constexpr std::array<PortWidgets, 4> kPortWidgets{{
    {&TfMidi::lbMidiIn, &TfMidi::iMidiIn, &TfMidi::MidiSynthToPC, nullptr},
    {&TfMidi::lbMidiOut, &TfMidi::iMidiOut, nullptr, &TfMidi::MidiPCToSynth},
    {&TfMidi::lbCtrlIn, &TfMidi::iCtrlIn, &TfMidi::MidiBCtoPC, nullptr},
    {&TfMidi::lbCtrlOut, &TfMidi::iCtrlOut, nullptr, &TfMidi::MidiPCtoBC},
}};

// Rows already there are reused, so a list that stays the same is left alone.
void SetRows(QListWidget& list, const std::vector<PortRow>& rows) {
    while (list.count() > static_cast<int>(rows.size()))
        delete list.takeItem(list.count() - 1);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const PortRow& row = rows[i];
        QListWidgetItem* item = list.item(static_cast<int>(i));
        if (item == nullptr) {
            item = new QListWidgetItem;
            list.addItem(item);
        }
        const QString text = Text(row.name) + (row.absent        ? kAbsentMark
                                               : row.unconnected ? kUnconnectedMark
                                                                 : QString());
        const QVariant colour =
            row.absent || row.unconnected ? QVariant(kAbsentColour) : QVariant();
        if (item->text() != text || item->data(Qt::ForegroundRole) != colour) {
            item->setText(text);
            item->setData(Qt::ForegroundRole, colour);
        }
    }
}

// Hands each key press and mouse release in a list to the window once the list has
// handled it, so a row highlighted by the keyboard or by a drag is chosen as a click
// chooses it.
class SelectionFollower : public QObject {
public:
    SelectionFollower(QObject* parent, std::function<void()> follow)
        : QObject(parent), follow_(std::move(follow)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonRelease)
            QMetaObject::invokeMethod(this, follow_, Qt::QueuedConnection);
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> follow_;
};

} // namespace

// What came of opening a port, with the error it raised if any.
struct TfMidi::Opening {
    OpenResult result;
    std::exception_ptr error;
};

// Held while an operation on the lists runs: a refill asked for meanwhile waits, and
// runs from the event loop once the outermost operation is done.
class TfMidi::ListsBusy {
public:
    explicit ListsBusy(TfMidi& window_) : window(window_) { ++window.listsBusy; }
    ~ListsBusy() {
        if (--window.listsBusy == 0 && std::exchange(window.refillWaiting, false))
            QMetaObject::invokeMethod(
                &window,
                Guarded(window.services.dialogs, [&w = window] { w.DeviceWatchDevicesChanged(); }),
                Qt::QueuedConnection);
    }
    ListsBusy(const ListsBusy&) = delete;
    ListsBusy& operator=(const ListsBusy&) = delete;

private:
    TfMidi& window;
};

void TfMidi::CreatePorts() {
    MidiSynthToPC = new TMidiInput(services.midiServices, this);
    MidiPCToSynth = new TMidiOutput(services.midiServices, this);
    MidiBCtoPC = new TMidiInput(services.midiServices, this);
    MidiPCtoBC = new TControllerOutput(services.midiServices, *ControllerLoop, this);
    for (TMidiInput* input : {MidiSynthToPC, MidiBCtoPC}) {
        input->SetSysexBufferSize(4096);
        input->SetMsgFilter({msgActiveSensing, msgMidiTimeCode});
    }
    // The controller answers the request for a preset with hundreds of lines at once.
    MidiBCtoPC->SetSysexBufferCount(TLayoutKeeper::kControllerSysexBuffers);
    // What goes wrong while a port handles its driver's notices reaches the error box.
    const auto showError = [this](QObject*, const std::exception_ptr& error) {
        ShowException(services.dialogs, error);
    };
    for (TMidiIO* port :
         std::initializer_list<TMidiIO*>{MidiSynthToPC, MidiPCToSynth, MidiBCtoPC, MidiPCtoBC})
        port->OnError = showError;
    patchRefetch = new QTimer(this);
    synthPort = new TSynthPort(*MidiPCToSynth, *patchRefetch, services.dialogs, this);
    DeviceWatch = new TMidiDeviceWatch(services.midiServices, this);
    DeviceWatch->OnDevicesChanged = [this](QObject*) { DeviceWatchDevicesChanged(); };
    DeviceWatch->OnError = showError;
}

void TfMidi::ConnectPortLists() {
    for (const PortDescription& port : kPortTable) {
        QListWidget* list = this->*kPortWidgets[Slot(port.id)].list;
        const PortId id = port.id;
        ConnectGuarded(services.dialogs, list, &QListWidget::itemClicked, this,
                       [this, id] { ChooseSelected(id); });
        auto* follower = new SelectionFollower(
            list, Guarded(services.dialogs, [this, id] { FollowSelection(id); }));
        list->installEventFilter(follower);
        list->viewport()->installEventFilter(follower);
    }
}

bool TfMidi::HasInputDevice() {
    return MidiBCtoPC->DeviceCount() != 0;
}

// Rows in device-number order and "None" last. The names are read through the
// controller's ports.
void TfMidi::FillPortLists() {
    listedInputs = MidiBCtoPC->DeviceNames();
    listedOutputs = MidiPCtoBC->DeviceNames();
    for (const PortDescription& port : kPortTable)
        DrawPortList(port.id);
}

std::vector<PortRow> TfMidi::RowsOf(PortId port) const {
    return RowsFor(Describe(port).input ? listedInputs : listedOutputs, portChoices[Slot(port)]);
}

// The rows, the index field and the highlighted row, as the choice has them.
void TfMidi::DrawPortList(PortId port) {
    const PortWidgets& widgets = kPortWidgets[Slot(port)];
    QListWidget* list = this->*widgets.list;
    const std::vector<PortRow> rows = RowsOf(port);
    SetRows(*list, rows);
    this->*widgets.index = ChosenRow(rows, portChoices[Slot(port)]);
    list->setCurrentRow(HighlightedRow(rows, portChoices[Slot(port)]));
    if (Finder)
        Finder->PortsChanged();
}

// A reset by the partner's question leaves the button as it was.
void TfMidi::ShowPortButton(PortId port, bool shown) {
    if (const PortButton button = Describe(port).button; button != PortButton::None)
        (button == PortButton::GetPatch ? bGetPatch : bLoadBCR)->setVisible(shown);
}

bool TfMidi::PortOpen(PortId port) {
    const PortWidgets& widgets = kPortWidgets[Slot(port)];
    return widgets.input != nullptr ? (this->*widgets.input)->PortState() != misClosed
                                    : (this->*widgets.output)->PortState() != mosClosed;
}

void TfMidi::ClosePort(PortId port) {
    if (!PortOpen(port))
        return;
    const PortWidgets& widgets = kPortWidgets[Slot(port)];
    if (widgets.input != nullptr)
        (this->*widgets.input)->StopAndClose();
    else
        (this->*widgets.output)->Close();
}

// The device of this name as listed now. An input that the platform refuses raises its
// error; a refused output stays closed without a word, and every sender then skips it. A
// device not in a new listing by then has vanished, whatever the port said.
TfMidi::Opening TfMidi::OpenPort(PortId port, const std::string& name) {
    const PortWidgets& widgets = kPortWidgets[Slot(port)];
    std::exception_ptr error;
    try {
        if (widgets.input != nullptr) {
            TMidiInput* input = this->*widgets.input;
            input->SelectDevice(name);
            input->Open();
            input->Start();
        } else {
            TMidiOutput* output = this->*widgets.output;
            output->SelectDevice(name);
            output->Open();
        }
        if (PortOpen(port)) {
            // A controller that came back may have loaded another preset.
            if (port == PortId::CtrlIn || port == PortId::CtrlOut)
                Layout->PortOpened(devicesCameBack);
            return {OpenResult::Opened, nullptr};
        }
    } catch (...) {
        error = std::current_exception();
    }
    ClosePort(port);
    TMidiIO* io = widgets.input != nullptr ? static_cast<TMidiIO*>(this->*widgets.input)
                                           : static_cast<TMidiIO*>(this->*widgets.output);
    std::vector<std::string> listed;
    try {
        listed = io->DeviceNames();
    } catch (...) {
        return {OpenResult::Refused, error};
    }
    if (std::ranges::find(listed, name) == listed.end())
        return {OpenResult::Vanished, nullptr};
    return {OpenResult::Refused, error};
}

// A settings file that cannot be written is said once per start; the choices still take
// effect.
void TfMidi::WriteDeviceKey(PortId port, const std::string& name) {
    try {
        iniFile->WriteString(kDevicesSection, Text(Describe(port).key), Text(name));
    } catch (const EIniFileError&) {
        if (!std::exchange(iniWriteFailureSaid, true))
            throw;
    }
}

// The synthesizer's lists come first, so a device remembered for both sides is found
// when the controller's list is restored, and the question is asked there.
void TfMidi::RestorePorts() {
    const ListsBusy busy(*this);
    for (const PortDescription& port : kPortTable) {
        const QString remembered =
            iniFile->ReadString(kDevicesSection, Text(port.key), Text(kNoDevice));
        const PortChoice choice =
            RestoredChoice(remembered.toStdString(), port.input ? listedInputs : listedOutputs);
        if (choice.absent) {
            // Remembered, but not here now: it stays chosen and remembered, shown absent,
            // and is opened when it appears.
            portChoices[Slot(port.id)] = choice;
            DrawPortList(port.id);
            ShowPortButton(port.id, true);
            continue;
        }
        // Chosen before its handler runs, so a start-up question answered No leaves the
        // device chosen, its port closed.
        portChoices[Slot(port.id)] = choice;
        DrawPortList(port.id);
        // A device that will not open is reported, and start-up goes on with the rest.
        try {
            Choose(port.id, choice.name.empty() ? std::string(kNoDevice) : choice.name);
        } catch (...) {
            ShowException(services.dialogs, std::current_exception());
        }
    }
}

// The window's state changes first and a settings file that cannot be written is said
// last, so ports, lists and buttons agree with each other whatever the file does.
void TfMidi::Choose(PortId port, const std::string& rowName) {
    const ListsBusy busy(*this);
    std::exception_ptr writeFailure;
    const auto write = [&](PortId key, std::string_view name) {
        try {
            WriteDeviceKey(key, std::string(name));
        } catch (const EIniFileError&) {
            writeFailure = std::current_exception();
        }
    };
    const PortDescription& description = Describe(port);
    const ChoicePlan plan = PlanChoice(port, rowName, portChoices);
    if (plan.question && services.dialogs.MessageDlg(Text(*plan.question), DialogType::Error,
                                                     DialogButtons::YesNo) != DialogAnswer::Yes) {
        DrawPortList(port);
        return;
    }
    if (plan.resetPartner) {
        ClosePort(description.partner);
        portChoices[Slot(description.partner)] = {};
        DrawPortList(description.partner);
        write(description.partner, kNoDevice);
    }
    // Choosing the open row again reopens its port.
    ClosePort(port);
    PortChoice& choice = portChoices[Slot(port)];
    choice = plan.choice;
    DrawPortList(port);
    ShowPortButton(port, !choice.name.empty());
    if (choice.name.empty()) {
        write(port, kNoDevice);
    } else {
        const Opening opening = OpenPort(port, choice.name);
        const OpenOutcome outcome = AfterOpen(choice, opening.result);
        choice = outcome.choice;
        DrawPortList(port);
        if (opening.error && outcome.sayError) {
            if (writeFailure)
                ShowException(services.dialogs, writeFailure);
            std::rethrow_exception(opening.error);
        }
        write(port, choice.name);
    }
    if (writeFailure)
        std::rethrow_exception(writeFailure);
}

// A device chosen for the synthesizer, opened, with the other side's open too: the patch
// is asked for as at start-up, which asks for it itself after restoring the choices.
void TfMidi::ChooseSelected(PortId port) {
    const int row = (this->*kPortWidgets[Slot(port)].list)->currentRow();
    const std::vector<PortRow> rows = RowsOf(port);
    if (row < 0 || row >= static_cast<int>(rows.size()))
        return;
    Choose(port, rows[static_cast<std::size_t>(row)].name);
    if ((port == PortId::SynthIn || port == PortId::SynthOut) && PortOpen(PortId::SynthIn) &&
        PortOpen(PortId::SynthOut))
        AskForPatchOnNewLinks();
}

void TfMidi::FollowSelection(PortId port) {
    const QListWidget* list = this->*kPortWidgets[Slot(port)].list;
    if (listsBusy == 0 &&
        list->currentRow() != HighlightedRow(RowsOf(port), portChoices[Slot(port)]))
        ChooseSelected(port);
}

void TfMidi::lbMidiInClick() {
    ChooseSelected(PortId::SynthIn);
}
void TfMidi::lbMidiOutClick() {
    ChooseSelected(PortId::SynthOut);
}
void TfMidi::lbCtrlInClick() {
    ChooseSelected(PortId::CtrlIn);
}
void TfMidi::lbCtrlOutClick() {
    ChooseSelected(PortId::CtrlOut);
}

// Nothing is written to the settings file: the chosen names stay as they are. When a
// port towards the synthesizer, or the controller's output, is opened again, the patch
// is asked for again, which puts the screen and the controller right; once more if no
// dump answers.
void TfMidi::DeviceWatchDevicesChanged() {
    if (listsBusy > 0) {
        refillWaiting = true;
        return;
    }
    std::vector<std::exception_ptr> errors;
    bool askForPatch = false;
    {
        const ListsBusy busy(*this);
        // A device that opens again here came back: a controller switched on.
        const QScopedValueRollback cameBack(devicesCameBack, true);
        listedInputs = MidiBCtoPC->DeviceNames();
        listedOutputs = MidiPCtoBC->DeviceNames();
        PortStates states;
        for (const PortDescription& port : kPortTable) {
            const PortWidgets& widgets = kPortWidgets[Slot(port.id)];
            const TMidiIO* io = widgets.input != nullptr
                                    ? static_cast<const TMidiIO*>(this->*widgets.input)
                                    : static_cast<const TMidiIO*>(this->*widgets.output);
            states[Slot(port.id)] = {PortOpen(port.id), io->DeviceLost()};
        }
        const RefillPlan plan = PlanRefill(portChoices, states, listedInputs, listedOutputs);
        for (const PortDescription& port : kPortTable) {
            const RefillStep& step = plan[Slot(port.id)];
            PortChoice& choice = portChoices[Slot(port.id)];
            if (step.close)
                ClosePort(port.id);
            choice = step.choice;
            if (step.open) {
                const Opening opening = OpenPort(port.id, choice.name);
                const OpenOutcome outcome = AfterOpen(choice, opening.result);
                choice = outcome.choice;
                if (opening.error && outcome.sayError)
                    errors.push_back(opening.error);
                askForPatch =
                    askForPatch || (opening.result == OpenResult::Opened && port.asksForPatch);
            }
            DrawPortList(port.id);
        }
    }
    // A backup or a write stops as soon as either port of the synthesizer's is gone.
    if (!PortOpen(PortId::SynthIn) || !PortOpen(PortId::SynthOut))
        PatchLibrary->SynthPortsLost();
    if (askForPatch) {
        try {
            AskForPatchOnNewLinks();
        } catch (...) {
            errors.push_back(std::current_exception());
        }
    }
    for (const std::exception_ptr& error : errors)
        ShowException(services.dialogs, error);
    // A device that appeared may be an instrument still without a working port.
    Finder->DevicesChanged();
}

// The SysEx form first: the patch is then asked for in it once the ports are open. A port
// that fails is said, and the others are still given their devices.
void TfMidi::UseFoundPorts(const FoundPorts& found) {
    if (found.form)
        SynthChannel->KeepForm(*found.form);
    std::vector<std::exception_ptr> errors;
    for (const PortDescription& port : kPortTable) {
        const std::optional<std::string>& name = found.names[Slot(port.id)];
        const std::string chosen = portChoices[Slot(port.id)].name;
        try {
            if (name)
                Choose(port.id, *name);
            else if (!chosen.empty() && !PortOpen(port.id))
                Choose(port.id, chosen);
        } catch (...) {
            errors.push_back(std::current_exception());
        }
    }
    if (PortOpen(PortId::SynthIn) && PortOpen(PortId::SynthOut))
        AskForPatchOnNewLinks();
    for (const std::exception_ptr& error : errors)
        ShowException(services.dialogs, error);
}

void TfMidi::AskForPatchOnNewLinks() {
    Synth().RequestPatchOnNewLink();
}

void TfMidi::ClosePorts() {
    if (MidiPCToSynth->PortState() != mosClosed)
        MidiPCToSynth->Close();
    if (MidiSynthToPC->PortState() != misClosed)
        MidiSynthToPC->StopAndClose();
    if (MidiBCtoPC->PortState() != misClosed)
        MidiBCtoPC->StopAndClose();
    if (MidiPCtoBC->PortState() != mosClosed)
        MidiPCtoBC->Close();
}

void TfMidi::WriteDeviceNames() {
    for (const PortDescription& port : kPortTable)
        if (const std::string& name = portChoices[Slot(port.id)].name; !name.empty())
            iniFile->WriteString(kDevicesSection, Text(port.key), Text(name));
}
