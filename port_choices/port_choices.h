#pragma once
// The four port choices of the "Midi" page as plain data: the device each port is given,
// whether that device is there, whether its port waits to be opened again, and the rules
// that tie each port to its partner (the other instrument's port of the same direction).
// The window draws the rows these give and carries out their steps on the ports, the
// buttons and the settings file.
//
// A choice stands for a device by its name, which means the same device in every
// listing. Names are compared exactly, as the port layer finds devices; only a name read
// from the settings file is matched ignoring case.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class PortId : uint8_t { SynthIn, SynthOut, CtrlIn, CtrlOut };

// The button shown while a device is chosen for a port.
enum class PortButton : uint8_t { None, GetPatch, LoadBcr };

struct PortDescription {
    PortId id;
    bool input;
    std::string_view key; // in the settings file's "MidiDevices" section
    PortId partner;
    std::string_view question; // asked when the partner holds the device chosen
    PortButton button;
    bool asksForPatch; // opened again by itself, it has the patch asked for again
};

// In the order of start-up's restore and of every pass over the four.
inline constexpr std::array<PortDescription, 4> kPortTable{{
    {PortId::SynthIn, true, "Input", PortId::CtrlIn,
     "The controller has this device.\nReset the controller?", PortButton::None, true},
    {PortId::SynthOut, false, "Output", PortId::CtrlOut,
     "The controller has this device.\nReset the controller?", PortButton::GetPatch, true},
    {PortId::CtrlIn, true, "CtrlInput", PortId::SynthIn,
     "The Midi input has this device.\nReset the Midi Input?", PortButton::None, false},
    {PortId::CtrlOut, false, "CtrlOutput", PortId::SynthOut,
     "The Midi output has this device.\nReset the Midi Output?", PortButton::LoadBcr, true},
}};

constexpr const PortDescription& Describe(PortId port) {
    return kPortTable[static_cast<std::size_t>(port)];
}

// The last row of every list, and the remembered name of no device. A device that calls
// itself exactly this is taken for it.
inline constexpr std::string_view kNoDevice = "None";

// A chosen device whose port is closed but should be open (it went away, or came back
// and refused to open) is tried again at every change of devices. The first refusal is
// said; those after it, until it opens or another row is chosen, are not.
enum class Reopen : uint8_t { No, Yes, Quietly };

struct PortChoice {
    std::string name; // the chosen device; empty for none
    bool absent = false;
    Reopen reopen = Reopen::No;
    // There, but its port could not be opened or connected: it is not shown as a working
    // choice until it is.
    bool unconnected = false;
    bool operator==(const PortChoice&) const = default;
};
using PortChoices = std::array<PortChoice, 4>;

struct PortRow {
    std::string name;
    bool absent = false;
    bool unconnected = false;
    bool operator==(const PortRow&) const = default;
};

// The rows a list shows: the devices listed in device-number order, then the chosen
// device while it is absent, then "None". The chosen device's row is marked unconnected
// while its port failed to open.
std::vector<PortRow> RowsFor(const std::vector<std::string>& devices, const PortChoice& choice);
// The row of the chosen device among those rows, -1 for none.
int ChosenRow(const std::vector<PortRow>& rows, const PortChoice& choice);
// The row the list highlights: the chosen device's, else the first row "None".
int HighlightedRow(const std::vector<PortRow>& rows, const PortChoice& choice);

// The choice a name remembered in the settings file restores: the first device of that
// name ignoring case, none for "None", else the remembered device, absent, to be opened
// when it appears.
PortChoice RestoredChoice(std::string_view remembered, const std::vector<std::string>& devices);

// The state of a port when the devices change: open, and whether its device has gone
// from under it.
struct PortState {
    bool open = false;
    bool lost = false;
};
using PortStates = std::array<PortState, 4>;

struct RefillStep {
    PortChoice choice; // the choice as the new listing shows it
    std::vector<PortRow> rows;
    bool close = false; // its device went from under the open port
    bool open = false;  // its device, waiting, is listed again: open it (as choice.name)
};
using RefillPlan = std::array<RefillStep, 4>;

// A new listing of the devices: every list's rows, each choice kept. A chosen device
// that has gone is closed and kept, shown absent; a waiting one that is listed is opened
// unless its partner holds it open, as a refused start-up question left it.
RefillPlan PlanRefill(const PortChoices& choices, const PortStates& states,
                      const std::vector<std::string>& inputs,
                      const std::vector<std::string>& outputs);

// What came of opening a port on its chosen device.
enum class OpenResult : uint8_t { Opened, Refused, Vanished };

struct OpenOutcome {
    PortChoice choice;
    bool sayError = false; // a refusal the user has not been told of yet
};

// The choice after an attempt to open it; tried.reopen is its state before (No for a
// row the user has just chosen). A device gone by the time it is opened is absent and
// waits for its return without a word, however it went; one that is there but refused
// is unconnected until an attempt opens it.
OpenOutcome AfterOpen(const PortChoice& tried, OpenResult result);

struct ChoicePlan {
    // Asked first when the partner holds the device; any answer but Yes keeps all as it
    // was.
    std::optional<std::string_view> question;
    // On Yes the partner gives the device up: its port closed, its choice none, and
    // "None" written under its key before the chosen port opens, so a chosen port that
    // fails to open leaves no stale name behind. Its button stays as it was.
    bool resetPartner = false;
    // What the port is given: its port is closed first (a row chosen again reopens), then
    // opened on this device; an empty name leaves it closed and its button hidden.
    PortChoice choice;
};

// A row of the port's list chosen, by its name.
ChoicePlan PlanChoice(PortId port, std::string_view rowName, const PortChoices& choices);

// Every port has a device chosen and there, none of them unconnected: the "Edit" page
// can be shown first.
bool AllChosenAndPresent(const PortChoices& choices);
