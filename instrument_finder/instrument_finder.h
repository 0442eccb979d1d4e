#pragma once
// "Find Instruments" on the "Midi" page: the search for the synthesizer and the
// controller (instrument_search.h) carried out on ports of its own, its result given to
// the window as the ports to choose, and said in words below the button. A search also
// runs when devices appear while an instrument has no working port: then only the new
// outputs are asked, and an instrument that answers is taken.
#include "instrument_finder/found_ports.h"
#include "instrument_finder/instrument_search.h"
#include "midi/ports_ready.h"

#include <QElapsedTimer>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class Dialogs;
class MidiServices;
class QComboBox;
class QLabel;
class QPushButton;
class QTimer;
class QWidget;
class TMidiInput;
class TMidiOutput;

// What the finder needs of the window.
struct FinderHost {
    std::function<PortChoices()> choices;
    // The window's ports closed, so that every device is free for the search.
    std::function<void()> releasePorts;
    // The devices chosen as if by the user, each other port opened again on its own
    // choice, the SysEx form kept, and the patch asked for.
    std::function<void(const FoundPorts&)> usePorts;
    // The synthesizer's channel as the editor has it, 0-15.
    std::function<int()> synthChannel;
};

class TInstrumentFinder : public QObject, private InstrumentSearch::Wire {
    Q_OBJECT
public:
    // Puts its controls on the page's panel.
    TInstrumentFinder(QWidget& panel, Dialogs& dialogs, MidiServices& services, FinderHost host,
                      QObject* parent);
    ~TInstrumentFinder() override;

    // Every output asked; the window's ports are released meanwhile.
    void Find();
    // Devices came or went: outputs not seen before are asked, when an instrument lacks a
    // working port.
    void DevicesChanged();
    // From the button, or devices that appeared, to the result: also while the ports it
    // opened are made ready.
    bool Searching() const { return portsReady.Waiting() || search.Running(); }
    // The ports chosen changed: what the last search found is said again as they now are.
    void PortsChanged();
    // A word of the editor's about its MIDI links, said where a search's result is, in its
    // place until the next search.
    void Say(const QString& text);

    QPushButton* bFind = nullptr;
    QLabel* lFound = nullptr;
    // An instrument that answers on several routes: the user chooses one.
    QComboBox* cbRoutes = nullptr;
    QPushButton* bUseRoute = nullptr;

private:
    void Send(const std::string& output, std::span<const uint8_t> message) override;
    void StartTimer(int ms) override;
    void Finished() override;

    // Asks the outputs, hearing every input but those skipped (the window's); release: the
    // window's ports were released for it.
    void Begin(const std::vector<std::string>& asked, const std::set<std::string>& skipped,
               bool release);
    void OpenPorts(const std::vector<std::string>& asked, const std::set<std::string>& skipped);
    void ClosePorts();
    void Drain(TMidiInput& port, const std::string& name);
    int64_t Now() const { return clock.elapsed(); }
    void OfferRoutes(const Pairing& pairing);
    void UseRoute();

    Dialogs& dialogs;
    MidiServices& services;
    FinderHost host;
    InstrumentSearch search;
    // The first requests go once every port opened for the search carries messages: a
    // request sent before, or the reply to it, would be lost.
    TPortsReady portsReady;
    QTimer* timer = nullptr;
    QElapsedTimer clock;
    // The window's ports were released for this search.
    bool released = false;
    // Outputs listed at the last search or notice; one not among them is new.
    std::set<std::string> known;
    struct Listener;
    std::vector<std::unique_ptr<Listener>> listeners;
    std::vector<std::pair<std::string, std::unique_ptr<TMidiOutput>>> outputs;
    // The routes cbRoutes offers, in its order.
    std::vector<FoundPorts> routes;
    // What lFound says, as the ports now are: the last search that found something or
    // was asked for.
    std::optional<SearchResult> shown;
};
