/*
 * Runs instrument searches on MIDI ports it opens itself. A search starts from the button or from
 * devices that appear. It opens every input and the outputs to be asked, waits until they are
 * ready, then passes requests, replies and timer ticks between InstrumentSearch and those ports.
 * When the search reports that it is finished, the ports are closed on a later turn of the event
 * loop. The ports found are then handed to the window through FinderHost, and the label, the route
 * list and the Use button show the result. The set of outputs already known limits a device notice
 * to asking only the new ones.
 */
#include "instrument_finder/instrument_finder.h"

#include "midi/midi_input.h"
#include "midi/midi_output.h"
#include "platform/shell/dialogs.h"

#include <QComboBox>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QWidget>

#include <algorithm>

// Pairs an opened input with the device name it was opened by.
struct TInstrumentFinder::Listener {
    std::string name;
    std::unique_ptr<TMidiInput> port;
};

namespace {

// Below "Find Instruments", down to the synthesizer's channel note: seven lines of the
// message, or five and the routes to choose from over the last two. It keeps its place:
// the window shows its pages scaled from the places they were laid out at.
const QRect kFoundPlace(7, 518, 179, 82);
// The combo and the button run from 580 to 600, the last 20 pixels of kFoundPlace (518 + 82).
constexpr int kRoutesTop = 580;

// The same rule as in found_ports.cpp: a port works when it is named, present and opened.
bool Works(const PortChoice& choice) {
    return !choice.name.empty() && !choice.absent && !choice.unconnected;
}

} // namespace

TInstrumentFinder::TInstrumentFinder(QWidget& panel, Dialogs& dialogs_, MidiServices& services_,
                                     FinderHost host_, QObject* parent)
    : QObject(parent), dialogs(dialogs_), services(services_), host(std::move(host_)),
      search(*this) {
    // Now() counts milliseconds from here, and the search is given these times.
    clock.start();
    bFind = new QPushButton(QStringLiteral("Find Instruments"), &panel);
    bFind->setObjectName(QStringLiteral("bFindInstruments"));
    bFind->setAccessibleName(bFind->text());
    bFind->setToolTip(QStringLiteral("Ask every MIDI port which instrument is there, and "
                                     "choose the ports of the DW-6000 and the BCR2000"));
    bFind->setGeometry(9, 490, 159, 26);

    // The longest answers (a synthesizer heard that sent no patch, and no controller) are
    // longer than the place has room for: they scroll in it rather than being cut.
    auto* foundArea = new QScrollArea(&panel);
    foundArea->setObjectName(QStringLiteral("saFound"));
    foundArea->setFrameShape(QFrame::NoFrame);
    foundArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    foundArea->setWidgetResizable(true);
    foundArea->setGeometry(kFoundPlace);
    lFound = new QLabel;
    lFound->setObjectName(QStringLiteral("lFound"));
    lFound->setAccessibleName(QStringLiteral("Instruments found"));
    lFound->setWordWrap(true);
    lFound->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // A font and a colour of its own rather than a style sheet, whose font would not
    // follow the window's scale.
    QFont small = lFound->font();
    small.setPointSize(7);
    lFound->setFont(small);
    QPalette yellow = lFound->palette();
    yellow.setColor(QPalette::WindowText, QColor(0xFF, 0xFF, 0x00));
    lFound->setPalette(yellow);
    lFound->setTextInteractionFlags(Qt::TextSelectableByMouse);
    foundArea->setWidget(lFound);
    // The page's black shows through.
    foundArea->viewport()->setAutoFillBackground(false);
    lFound->setAutoFillBackground(false);

    cbRoutes = new QComboBox(&panel);
    cbRoutes->setObjectName(QStringLiteral("cbRoutes"));
    cbRoutes->setAccessibleName(QStringLiteral("Routes an instrument answers on"));
    cbRoutes->setGeometry(7, kRoutesTop, 120, 20);
    bUseRoute = new QPushButton(QStringLiteral("Use"), &panel);
    bUseRoute->setObjectName(QStringLiteral("bUseRoute"));
    bUseRoute->setAccessibleName(QStringLiteral("Use the route chosen"));
    bUseRoute->setGeometry(130, kRoutesTop, 50, 20);
    cbRoutes->hide();
    bUseRoute->hide();

    timer = new QTimer(this);
    timer->setSingleShot(true);
    // The timer is single-shot, so each tick hands the current time to the search, which sets the
    // next delay through StartTimer.
    ConnectGuarded(dialogs, timer, &QTimer::timeout, this, [this] { search.TimerDue(Now()); });
    ConnectGuarded(dialogs, bFind, &QPushButton::clicked, this, [this] { Find(); });
    ConnectGuarded(dialogs, bUseRoute, &QPushButton::clicked, this, [this] { UseRoute(); });
    // Seeding the set with the outputs present at start means the first device notice treats only
    // later arrivals as new.
    known = [&] {
        TMidiOutput lister(services);
        const std::vector<std::string> names = lister.DeviceNames();
        return std::set<std::string>(names.begin(), names.end());
    }();
}

TInstrumentFinder::~TInstrumentFinder() {
    // The pending wait is cancelled before the ports it watches are closed.
    portsReady.Cancel();
    ClosePorts();
}

void TInstrumentFinder::Find() {
    // A click while a search runs, or while its ports are made ready, is ignored.
    if (Searching())
        return;
    // The window's ports are released first, so the finder can open devices the window held.
    host.releasePorts();
    TMidiOutput lister(services);
    // Every output is asked, no input is skipped, and the result is always shown.
    Begin(lister.DeviceNames(), {}, true);
}

// For example, if known is {A, B} and the listed outputs are {B, C}, then appeared is {C} and
// known becomes {B, C}. The update happens even when the function returns early, so a device is
// never taken as new twice.
void TInstrumentFinder::DevicesChanged() {
    if (Searching())
        return;
    TMidiOutput lister(services);
    const std::vector<std::string> listed = lister.DeviceNames();
    std::vector<std::string> appeared;
    for (const std::string& name : listed)
        if (!known.contains(name))
            appeared.push_back(name);
    known = {listed.begin(), listed.end()};
    const PortChoices choices = host.choices();
    if (std::ranges::all_of(choices, Works))
        return;
    // A device chosen for a port is the window's: it holds it open, or opens it itself as
    // it comes back.
    std::set<std::string> chosen;
    // The chosen devices are kept out of both the asking and the hearing. An empty name is among
    // them when a port has no choice.
    for (const PortChoice& choice : choices)
        chosen.insert(choice.name);
    std::erase_if(appeared, [&](const std::string& name) { return chosen.contains(name); });
    // With nothing new left to ask, no search is begun.
    if (!appeared.empty())
        Begin(appeared, chosen, false);
}

void TInstrumentFinder::Begin(const std::vector<std::string>& asked,
                              const std::set<std::string>& skipped, bool release) {
    // Finished reads this to tell a full search from one started by new devices.
    released = release;
    OpenPorts(asked, skipped);
    std::vector<std::string> names;
    for (const auto& output : outputs)
        names.push_back(output.first);
    // Only the outputs that opened are given to the search; they are also counted as known.
    known.insert(names.begin(), names.end());
    // Only a full search clears what the label says. One started by new devices keeps the old
    // message until it finds something.
    if (released) {
        shown.reset();
        lFound->setText(QStringLiteral("Looking for the instruments…"));
        cbRoutes->hide();
        bUseRoute->hide();
    }
    // The button stays disabled until Finished enables it again.
    bFind->setEnabled(false);
    std::vector<const TMidiIO*> opened;
    for (const auto& listener : listeners)
        opened.push_back(listener->port.get());
    for (const auto& output : outputs)
        opened.push_back(output.second.get());
    // The search starts only once every opened port is ready. The synthesizer's channel is read at
    // that moment, not when Begin was called.
    portsReady.Await(std::move(opened), Guarded(dialogs, [this, names = std::move(names)] {
                         search.Start(names, Now(), host.synthChannel());
                     }));
}

// A device that will not open is left out: it cannot be asked or heard. Inputs skipped
// are the window's.
void TInstrumentFinder::OpenPorts(const std::vector<std::string>& asked,
                                  const std::set<std::string>& skipped) {
    // Every input listed is opened, not only the asked names, since a reply may come back on any
    // input.
    TMidiInput lister(services);
    for (const std::string& name : lister.DeviceNames()) {
        if (skipped.contains(name))
            continue;
        auto port = std::make_unique<TMidiInput>(services);
        try {
            port->SelectDevice(name);
            port->Open();
            port->Start();
        } catch (...) {
            continue;
        }
        TMidiInput* raw = port.get();
        listeners.push_back(std::make_unique<Listener>(Listener{name, std::move(port)}));
        // The handler empties this port's queue and tags what it hears with the device's name.
        raw->OnMidiInput = [this, raw, name](QObject*) { Drain(*raw, name); };
    }
    for (const std::string& name : asked) {
        auto port = std::make_unique<TMidiOutput>(services);
        try {
            port->SelectDevice(name);
            // Open returning false and Open throwing both leave the output out.
            if (!port->Open())
                continue;
        } catch (...) {
            continue;
        }
        outputs.emplace_back(name, std::move(port));
    }
}

void TInstrumentFinder::ClosePorts() {
    for (const auto& listener : listeners)
        if (listener->port->PortState() != misClosed)
            listener->port->StopAndClose();
    listeners.clear();
    for (const auto& output : outputs)
        output.second->Close();
    outputs.clear();
}

void TInstrumentFinder::Drain(TMidiInput& port, const std::string& name) {
    // The queue is read until it is empty. Events without SysEx are dropped, and each reply is
    // stamped with the time it was read.
    while (port.GetEventCount() > 0) {
        const std::unique_ptr<TMyMidiEvent> event = port.GetMidiEvent();
        if (event->SysexSize > 0)
            search.Heard(name, std::span(event->SysexData.get(), event->SysexSize), Now());
    }
}

// An output that refuses a message is no instrument's.
void TInstrumentFinder::Send(const std::string& output, std::span<const uint8_t> message) {
    const auto found =
        std::ranges::find_if(outputs, [&](const auto& entry) { return entry.first == output; });
    // A name among the outputs that failed to open is ignored.
    if (found == outputs.end())
        return;
    try {
        found->second->PutLong(message.data(), static_cast<uint16_t>(message.size()));
    } catch (...) {
    }
}

void TInstrumentFinder::StartTimer(int ms) {
    timer->start(ms);
}

// Reached from inside an input port's handler: the ports are closed once it has returned.
void TInstrumentFinder::Finished() {
    // The timer is stopped first, so no late tick reaches a search that has finished.
    timer->stop();
    QMetaObject::invokeMethod(this,
                              Guarded(dialogs,
                                      [this] {
                                          ClosePorts();
                                          bFind->setEnabled(true);
                                          const SearchResult& result = search.Result();
                                          const FoundPorts found =
                                              PortsToChoose(result, host.choices());
                                          // A background search that finds nothing to choose
                                          // leaves the label and the ports as they were. A full
                                          // search always reports, even with an empty FoundPorts.
                                          if (released || found != FoundPorts{}) {
                                              // Only a full search fills the route list. A
                                              // background search leaves the list as it is.
                                              if (released)
                                                  OfferRoutes(result.pairing);
                                              host.usePorts(found);
                                              shown = result;
                                              PortsChanged();
                                          }
                                          // Devices that appeared while it ran have not been asked
                                          // yet.
                                          DevicesChanged();
                                      }),
                              Qt::QueuedConnection);
}

void TInstrumentFinder::PortsChanged() {
    // Nothing happens when no result is shown, as after Say or UseRoute, so the message written
    // there stays.
    if (shown)
        lFound->setText(QString::fromStdString(DescribeFound(*shown, host.choices())));
}

void TInstrumentFinder::Say(const QString& text) {
    shown.reset();
    cbRoutes->hide();
    bUseRoute->hide();
    lFound->setText(text);
}

void TInstrumentFinder::OfferRoutes(const Pairing& pairing) {
    cbRoutes->clear();
    routes.clear();
    // An instrument found on fewer than two routes adds nothing. A synthesizer on two routes and a
    // controller on one give two entries, and routes keeps the same order as the combo.
    const auto offer = [this](const auto& list) {
        if (list.size() < 2)
            return;
        for (const auto& route : list) {
            const QString text = QString::fromStdString(DescribeRoute(route));
            cbRoutes->addItem(text);
            cbRoutes->setItemData(cbRoutes->count() - 1, text, Qt::ToolTipRole);
            routes.push_back(PortsOf(route));
        }
    };
    offer(pairing.dw6000);
    offer(pairing.bcr2000);
    cbRoutes->setVisible(!routes.empty());
    bUseRoute->setVisible(!routes.empty());
}

void TInstrumentFinder::UseRoute() {
    const int index = cbRoutes->currentIndex();
    // The index is -1 when the combo is empty.
    if (index < 0 || index >= static_cast<int>(routes.size()))
        return;
    const FoundPorts chosen = routes[static_cast<std::size_t>(index)];
    // Dropping the result keeps later PortsChanged calls from overwriting the "chosen." line.
    shown.reset();
    lFound->setText(cbRoutes->currentText() + QStringLiteral(": chosen."));
    host.usePorts(chosen);
}
