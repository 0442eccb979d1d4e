// The four port lists of the "Midi" page: filling them, choosing a device for each
// port, refusing to give one device to both instruments without asking, the settings
// file that remembers the choice, and following the devices as they come and go.
//
// A row stands for a device by its name, which means the same device in every listing:
// a chosen row opens the device of its name, found anew when it is opened. A chosen
// device that is not there keeps its row, shown absent, until it returns or the user
// chooses another row. Names are matched ignoring case, as the settings file's are.
//
// A dialog runs an event loop of its own, in which the devices notice may come: a
// refill then would shift the rows under the operation that opened the dialog. While
// an operation on the lists runs, a refill asked for waits, and runs once it is done.
#include "app/tf_midi.h"

#include "midi/midi_device_watch.h"
#include "midi/midi_input.h"
#include "midi/midi_output.h"
#include "platform/shell/dialogs.h"
#include "platform/shell/ini_file.h"

#include <QListWidget>
#include <QMetaObject>
#include <QPushButton>

#include <exception>
#include <utility>

namespace {

const QString kDevicesSection = QStringLiteral("MidiDevices");
// The last row of every list, and the remembered name of no device. A device that
// calls itself exactly this is taken for it.
const QString kNone = QStringLiteral("None");
// Follows the name of a chosen device that is not there now.
const QString kAbsentMark = QStringLiteral(" (absent)");
const QColor kAbsentColour(128, 128, 128);

// What a row holds besides its text: the name of its device, whether that device is
// absent, and, for the chosen row, whether its port waits to be opened again.
constexpr int kNameRole = Qt::UserRole;
constexpr int kAbsentRole = Qt::UserRole + 1;
constexpr int kReopenRole = Qt::UserRole + 2;

// A chosen device whose port is closed but should be open (it went away, or came back
// and refused to open) is tried again at every devices notice. The first failure is
// shown; those after it, until it opens or another row is chosen, are not.
enum class Reopen { No, Yes, Quietly };

QString RowName(const QListWidget* list, int row) {
    const QListWidgetItem* item = list->item(row);
    return item != nullptr ? item->data(kNameRole).toString() : QString();
}

bool RowAbsent(const QListWidget* list, int row) {
    const QListWidgetItem* item = list->item(row);
    return item != nullptr && item->data(kAbsentRole).toBool();
}

Reopen RowReopen(const QListWidget* list, int row) {
    const QListWidgetItem* item = list->item(row);
    if (item == nullptr)
        return Reopen::No;
    const auto reopen = static_cast<Reopen>(item->data(kReopenRole).toInt());
    // An absent device is opened when it appears.
    return reopen == Reopen::No && item->data(kAbsentRole).toBool() ? Reopen::Yes : reopen;
}

void SetRowReopen(QListWidget* list, int row, Reopen reopen) {
    if (QListWidgetItem* item = list->item(row))
        item->setData(kReopenRole, static_cast<int>(reopen));
}

int FindRow(const QListWidget* list, const QString& name) {
    for (int row = 0; row < list->count(); ++row)
        if (RowName(list, row) == name)
            return row;
    return -1;
}

int FindRowIgnoringCase(const QListWidget* list, const QString& text) {
    for (int row = 0; row < list->count(); ++row)
        if (RowName(list, row).compare(text, Qt::CaseInsensitive) == 0)
            return row;
    return -1;
}

int NoneRow(const QListWidget* list) {
    return list->count() - 1;
}

void ShowRow(QListWidgetItem& item, const QString& name, bool absent) {
    item.setData(kNameRole, name);
    item.setData(kAbsentRole, absent);
    item.setText(absent ? name + kAbsentMark : name);
    item.setData(Qt::ForegroundRole, absent ? QVariant(kAbsentColour) : QVariant());
}

// The devices in device-number order, then a chosen device that is absent (if any),
// then "None". Rows already there are reused, so a list that stays the same is left
// alone.
void SetRows(QListWidget* list, const QStringList& devices, const QString& absent) {
    QStringList names = devices;
    if (!absent.isEmpty())
        names << absent;
    names << kNone;
    while (list->count() > names.size())
        delete list->takeItem(list->count() - 1);
    for (int row = 0; row < names.size(); ++row) {
        const bool isAbsent = !absent.isEmpty() && row == devices.size();
        QListWidgetItem* item = list->item(row);
        if (item == nullptr) {
            item = new QListWidgetItem;
            list->addItem(item);
        }
        if (RowName(list, row) != names[row] || RowAbsent(list, row) != isAbsent ||
            item->text().isEmpty())
            ShowRow(*item, names[row], isAbsent);
    }
}

// The names of the devices listed, without an absent one and without "None".
QStringList DeviceRows(const QListWidget* list) {
    QStringList names;
    for (int row = 0; row < NoneRow(list); ++row)
        if (!RowAbsent(list, row))
            names << RowName(list, row);
    return names;
}

// Once another row is chosen, the absent device's row has nothing left to stand for.
void DropAbsentRows(QListWidget* list, int keep) {
    for (int row = list->count() - 1; row >= 0; --row)
        if (row != keep && RowAbsent(list, row))
            delete list->takeItem(row);
}

// The listed device a chosen name stands for: the one of that name, else one whose name
// differs only in case; empty when there is none.
QString ListedAs(const QStringList& devices, const QString& name) {
    if (devices.contains(name))
        return name;
    for (const QString& device : devices)
        if (device.compare(name, Qt::CaseInsensitive) == 0)
            return device;
    return {};
}

QStringList Names(const std::vector<std::string>& names) {
    QStringList list;
    for (const std::string& name : names)
        list << QString::fromStdString(name);
    return list;
}

} // namespace

// Everything one list stands for: its port (an input or an output), the index of the
// chosen row, its key in the settings file, the button shown while a device is chosen,
// and the list of the other instrument's port of the same direction.
struct TfMidi::PortList {
    QListWidget* list;
    int32_t* index;
    TMidiInput* input;
    TMidiOutput* output;
    QString key;
    QPushButton* button;
    QListWidget* partner;
    QString question;

    bool PortClosed() const {
        return input != nullptr ? input->PortState() == misClosed
                                : output->PortState() == mosClosed;
    }
    bool PortLost() const { return input != nullptr ? input->DeviceLost() : output->DeviceLost(); }
    void ClosePort() const {
        if (input != nullptr)
            input->StopAndClose();
        else
            output->Close();
    }
    // The device of this name as listed now: one that is gone is refused with its
    // "not installed" error. An input that the platform refuses raises its error; a
    // refused output stays closed without a word, and every sender then skips it.
    void OpenPort(const QString& name) const {
        const std::string device = name.toStdString();
        if (input != nullptr) {
            input->SelectDevice(device);
            input->Open();
            input->Start();
        } else {
            output->SelectDevice(device);
            output->Open();
        }
    }
    QString Chosen() const { return *index != -1 ? RowName(list, *index) : QString(); }
};

TfMidi::PortList TfMidi::Port(QListWidget* list) {
    const QString controllerHas =
        QStringLiteral("The controller has this device.\nReset the controller?");
    if (list == lbMidiIn)
        return {lbMidiIn, &iMidiIn, MidiSynthToPC, nullptr, QStringLiteral("Input"),
                nullptr,  lbCtrlIn, controllerHas};
    if (list == lbMidiOut)
        return {lbMidiOut, &iMidiOut, nullptr,      MidiPCToSynth, QStringLiteral("Output"),
                bGetPatch, lbCtrlOut, controllerHas};
    if (list == lbCtrlIn)
        return {lbCtrlIn,
                &iCtrlIn,
                MidiBCtoPC,
                nullptr,
                QStringLiteral("CtrlInput"),
                nullptr,
                lbMidiIn,
                QStringLiteral("The Midi input has this device.\nReset the Midi Input?")};
    return {lbCtrlOut,
            &iCtrlOut,
            nullptr,
            MidiPCtoBC,
            QStringLiteral("CtrlOutput"),
            bLoadBCR,
            lbMidiOut,
            QStringLiteral("The Midi output has this device.\nReset the Midi Output?")};
}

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
    MidiPCtoBC = new TMidiOutput(services.midiServices, this);
    for (TMidiInput* input : {MidiSynthToPC, MidiBCtoPC}) {
        input->SetSysexBufferSize(4096);
        input->SetMsgFilter({msgActiveSensing, msgMidiTimeCode});
    }
    // What goes wrong while a port handles its driver's notices reaches the error box.
    const auto showError = [this](QObject*, const std::exception_ptr& error) {
        ShowException(services.dialogs, error);
    };
    for (TMidiIO* port :
         std::initializer_list<TMidiIO*>{MidiSynthToPC, MidiPCToSynth, MidiBCtoPC, MidiPCtoBC})
        port->OnError = showError;
    DeviceWatch = new TMidiDeviceWatch(services.midiServices, this);
    DeviceWatch->OnDevicesChanged = [this](QObject*) { DeviceWatchDevicesChanged(); };
    DeviceWatch->OnError = showError;
}

void TfMidi::ConnectPortLists() {
    connect(lbMidiIn, &QListWidget::itemClicked, this,
            Guarded(services.dialogs, [this] { lbMidiInClick(); }));
    connect(lbMidiOut, &QListWidget::itemClicked, this,
            Guarded(services.dialogs, [this] { lbMidiOutClick(); }));
    connect(lbCtrlIn, &QListWidget::itemClicked, this,
            Guarded(services.dialogs, [this] { lbCtrlInClick(); }));
    connect(lbCtrlOut, &QListWidget::itemClicked, this,
            Guarded(services.dialogs, [this] { lbCtrlOutClick(); }));
}

bool TfMidi::HasInputDevice() {
    return MidiBCtoPC->DeviceCount() != 0;
}

// Rows in device-number order and "None" last. The names are read through the
// controller's ports.
void TfMidi::FillPortLists() {
    const QStringList inputs = Names(MidiBCtoPC->DeviceNames());
    SetRows(lbCtrlIn, inputs, {});
    SetRows(lbMidiIn, inputs, {});
    const QStringList outputs = Names(MidiPCtoBC->DeviceNames());
    SetRows(lbMidiOut, outputs, {});
    SetRows(lbCtrlOut, outputs, {});
}

// The synthesizer's lists come first, so a device remembered for both sides is found
// when the controller's list is restored, and the question is asked there.
void TfMidi::RestorePorts() {
    const ListsBusy busy(*this);
    bool writeFailureShown = false;
    for (QListWidget* list : {lbMidiIn, lbMidiOut, lbCtrlIn, lbCtrlOut}) {
        const PortList port = Port(list);
        const QString name = iniFile->ReadString(kDevicesSection, port.key, kNone);
        int row = FindRowIgnoringCase(list, name);
        if (row < 0 && !name.isEmpty()) {
            // Remembered, but not here now: it stays chosen and remembered, shown absent,
            // and is opened when it appears.
            SetRows(list, DeviceRows(list), name);
            *port.index = FindRow(list, name);
            list->setCurrentRow(*port.index);
            if (port.button != nullptr)
                port.button->show();
            continue;
        }
        if (row < 0)
            row = FindRowIgnoringCase(list, kNone);
        *port.index = row;
        list->setCurrentRow(row);
        // A device that will not open is reported, and start-up goes on with the rest. A
        // settings file that cannot be written fails all four restores alike: once is
        // enough to say so.
        try {
            ChooseRow(port);
        } catch (const EIniFileError&) {
            if (!writeFailureShown)
                ShowException(services.dialogs, std::current_exception());
            writeFailureShown = true;
        } catch (...) {
            ShowException(services.dialogs, std::current_exception());
        }
    }
}

// The window's state changes first and the settings file is written last, so a write
// that fails leaves ports, lists and buttons agreeing with each other.
void TfMidi::ChooseRow(const PortList& chosen) {
    const ListsBusy busy(*this);
    const int row = chosen.list->currentRow();
    if (row < 0)
        return;
    const QString name = RowName(chosen.list, row);
    if (name == kNone) {
        *chosen.index = -1;
        DropAbsentRows(chosen.list, -1);
        if (!chosen.PortClosed())
            chosen.ClosePort();
        if (chosen.button != nullptr)
            chosen.button->hide();
        iniFile->WriteString(kDevicesSection, chosen.key, kNone);
        return;
    }

    const PortList partner = Port(chosen.partner);
    const bool partnerHasIt = partner.Chosen().compare(name, Qt::CaseInsensitive) == 0;
    if (partnerHasIt) {
        const DialogAnswer answer =
            services.dialogs.MessageDlg(chosen.question, DialogType::Error, DialogButtons::YesNo);
        if (answer != DialogAnswer::Yes) {
            chosen.list->setCurrentRow(*chosen.index != -1 ? *chosen.index : NoneRow(chosen.list));
            return;
        }
        // The partner gives the device up; its button stays as it was.
        if (!partner.PortClosed())
            partner.ClosePort();
        *partner.index = -1;
        DropAbsentRows(partner.list, -1);
        partner.list->setCurrentRow(NoneRow(partner.list));
    }

    // Choosing the open row again reopens its port.
    if (!chosen.PortClosed())
        chosen.ClosePort();
    DropAbsentRows(chosen.list, row);
    *chosen.index = row;
    SetRowReopen(chosen.list, row, Reopen::No);
    chosen.OpenPort(name);
    if (chosen.button != nullptr)
        chosen.button->show();
    if (partnerHasIt)
        iniFile->WriteString(kDevicesSection, partner.key, kNone);
    iniFile->WriteString(kDevicesSection, chosen.key, name);
}

void TfMidi::lbMidiInClick() {
    ChooseRow(Port(lbMidiIn));
}
void TfMidi::lbMidiOutClick() {
    ChooseRow(Port(lbMidiOut));
}
void TfMidi::lbCtrlInClick() {
    ChooseRow(Port(lbCtrlIn));
}
void TfMidi::lbCtrlOutClick() {
    ChooseRow(Port(lbCtrlOut));
}

// Nothing is written to the settings file: the chosen names stay as they are. When a
// port towards the synthesizer, or the controller's output, is opened again, the patch
// is asked for again, which puts the screen and the controller right.
void TfMidi::DeviceWatchDevicesChanged() {
    if (listsBusy > 0) {
        refillWaiting = true;
        return;
    }
    const ListsBusy busy(*this);
    const QStringList inputs = Names(MidiBCtoPC->DeviceNames());
    const QStringList outputs = Names(MidiPCtoBC->DeviceNames());
    bool askForPatch = false;
    for (QListWidget* list : {lbMidiIn, lbMidiOut, lbCtrlIn, lbCtrlOut}) {
        const PortList port = Port(list);
        // A device that will not open again is reported, and the other lists go on.
        try {
            if (RefillPortList(port, port.input != nullptr ? inputs : outputs) && list != lbCtrlIn)
                askForPatch = true;
        } catch (...) {
            ShowException(services.dialogs, std::current_exception());
        }
    }
    if (askForPatch)
        bGetPatchClick();
}

bool TfMidi::RefillPortList(const PortList& port, const QStringList& devices) {
    const QString chosen = port.Chosen();
    Reopen reopen = *port.index != -1 ? RowReopen(port.list, *port.index) : Reopen::No;
    if (!port.PortClosed() && port.PortLost()) {
        port.ClosePort();
        reopen = Reopen::Yes;
    }
    const QString listed = chosen.isEmpty() ? QString() : ListedAs(devices, chosen);
    const bool present = !listed.isEmpty();
    SetRows(port.list, devices, chosen.isEmpty() || present ? QString() : chosen);
    *port.index = chosen.isEmpty() ? -1 : FindRow(port.list, present ? listed : chosen);
    port.list->setCurrentRow(*port.index != -1 ? *port.index : NoneRow(port.list));
    SetRowReopen(port.list, *port.index, reopen);
    // A device the partner has open stays with the partner, as the start-up question
    // left it.
    const PortList partner = Port(port.partner);
    if (reopen == Reopen::No || !present || !port.PortClosed() ||
        (partner.Chosen().compare(listed, Qt::CaseInsensitive) == 0 && !partner.PortClosed()))
        return false;
    // It waits until it opens.
    SetRowReopen(port.list, *port.index, Reopen::Quietly);
    try {
        port.OpenPort(listed);
    } catch (...) {
        if (reopen == Reopen::Yes)
            throw;
        return false;
    }
    if (port.PortClosed())
        return false;
    SetRowReopen(port.list, *port.index, Reopen::No);
    return true;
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
    for (QListWidget* list : {lbMidiIn, lbMidiOut, lbCtrlIn, lbCtrlOut}) {
        const PortList port = Port(list);
        if (*port.index != -1)
            iniFile->WriteString(kDevicesSection, port.key, RowName(list, *port.index));
    }
}
