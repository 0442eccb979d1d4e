/*
 * Plans what each port's list shows and which ports to close and open, as pure functions over
 * device names and the current choices. RowsFor builds a list that always ends in the no-device
 * row. RestoredChoice turns a remembered name into a choice. PlanRefill plans each port after the
 * device lists change, and AfterOpen and PlanChoice turn an open's result or a pick into a new
 * choice.
 */
#include "port_choices/port_choices.h"

#include <algorithm>
#include <cctype>

namespace {

// Folds each byte with std::tolower; strings of different length never match.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(
        a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// The listed device a chosen name stands for: the one of that name, else one whose name
// differs only in case (a remembered spelling); empty when there is none.
std::string ListedAs(const std::vector<std::string>& devices, const std::string& name) {
    if (name.empty())
        return {};
    // An exact spelling wins over a case variant: with "Synth" and "SYNTH" both listed, "SYNTH"
    // maps to itself.
    if (std::ranges::find(devices, name) != devices.end())
        return name;
    const auto found = std::ranges::find_if(
        devices, [&](const std::string& device) { return SameIgnoringCase(device, name); });
    return found != devices.end() ? *found : std::string();
}

} // namespace

std::vector<PortRow> RowsFor(const std::vector<std::string>& devices, const PortChoice& choice) {
    std::vector<PortRow> rows;
    for (const std::string& device : devices)
        // A device seen gone when it was opened is shown absent, even in a listing from
        // before it went.
        if (!choice.absent || device != choice.name)
            rows.push_back({device, false, choice.unconnected && device == choice.name});
    if (choice.absent)
        rows.push_back({choice.name, true});
    rows.push_back({std::string(kNoDevice)});
    return rows;
}

int ChosenRow(const std::vector<PortRow>& rows, const PortChoice& choice) {
    if (choice.name.empty())
        return -1;
    // A row matches only on both name and absent flag, so an absent choice finds its own trailing
    // row, not a listed device of that name.
    const auto found = std::ranges::find_if(rows, [&](const PortRow& row) {
        return row.name == choice.name && row.absent == choice.absent;
    });
    return found != rows.end() ? static_cast<int>(found - rows.begin()) : -1;
}

int HighlightedRow(const std::vector<PortRow>& rows, const PortChoice& choice) {
    if (const int row = ChosenRow(rows, choice); row != -1)
        return row;
    const auto none = std::ranges::find(rows, PortRow{std::string(kNoDevice)});
    return static_cast<int>(none - rows.begin());
}

PortChoice RestoredChoice(std::string_view remembered, const std::vector<std::string>& devices) {
    const auto found = std::ranges::find_if(
        devices, [&](const std::string& device) { return SameIgnoringCase(device, remembered); });
    // A match takes the listed spelling. Matching the no-device entry, or an empty name, gives an
    // empty choice. An unlisted name becomes absent with Reopen::Yes.
    if (found != devices.end())
        return *found == kNoDevice ? PortChoice{} : PortChoice{*found};
    if (remembered.empty() || SameIgnoringCase(remembered, kNoDevice))
        return {};
    return {std::string(remembered), true, Reopen::Yes};
}

RefillPlan PlanRefill(const PortChoices& choices, const PortStates& states,
                      const std::vector<std::string>& inputs,
                      const std::vector<std::string>& outputs) {
    RefillPlan plan;
    // Open once the plan is carried out: kept open, or to be opened.
    std::array<bool, 4> openAfter{};
    // A lost port is closed below, so it starts as not open.
    for (std::size_t i = 0; i < 4; ++i)
        openAfter[i] = states[i].open && !states[i].lost;
    // Ports go in table order, and each planned open marks openAfter. Thus if two partners name
    // the same unopened device, only the first in the table opens it.
    for (const PortDescription& port : kPortTable) {
        const auto i = static_cast<std::size_t>(port.id);
        const PortChoice& was = choices[i];
        RefillStep& step = plan[i];
        const std::vector<std::string>& devices = port.input ? inputs : outputs;
        const std::string listed = ListedAs(devices, was.name);
        Reopen reopen = was.reopen;
        // An absent device is opened when it appears.
        if (reopen == Reopen::No && was.absent)
            reopen = Reopen::Yes;
        step.close = states[i].open && states[i].lost;
        if (step.close)
            reopen = Reopen::Yes;
        if (was.name.empty())
            reopen = Reopen::No;
        // The listed spelling replaces the old one; a named but unlisted device becomes absent,
        // and the unconnected mark survives only while the device is listed.
        step.choice = {listed.empty() ? was.name : listed, !was.name.empty() && listed.empty(),
                       reopen, was.unconnected && !listed.empty()};
        step.rows = RowsFor(devices, step.choice);
        const auto partner = static_cast<std::size_t>(port.partner);
        const bool partnerHoldsIt = choices[partner].name == listed && openAfter[partner];
        step.open = reopen != Reopen::No && !listed.empty() && !openAfter[i] && !partnerHoldsIt;
        if (step.open)
            openAfter[i] = true;
    }
    return plan;
}

OpenOutcome AfterOpen(const PortChoice& tried, OpenResult result) {
    switch (result) {
    case OpenResult::Opened:
        return {{tried.name}};
    case OpenResult::Vanished:
        return {{tried.name, true, Reopen::Yes}};
    case OpenResult::Refused:
        break;
    }
    // A refused open keeps the name, not absent, marked unconnected, with any retry other than No
    // turned into Quietly. The second value is true unless the tried choice was already Quietly.
    return {{tried.name, false, tried.reopen == Reopen::No ? Reopen::No : Reopen::Quietly, true},
            tried.reopen != Reopen::Quietly};
}

ChoicePlan PlanChoice(PortId port, std::string_view rowName, const PortChoices& choices) {
    ChoicePlan plan;
    if (rowName == kNoDevice)
        return plan;
    const PortDescription& description = Describe(port);
    // Picking the device the partner already holds sets the partner question and resetPartner; the
    // no-device row returns the plan as constructed.
    if (choices[static_cast<std::size_t>(description.partner)].name == rowName) {
        plan.question = description.question;
        plan.resetPartner = true;
    }
    plan.choice = {std::string(rowName)};
    return plan;
}

bool AllChosenAndPresent(const PortChoices& choices) {
    return std::ranges::all_of(
        choices, [](const PortChoice& choice) {
            return !choice.name.empty() && !choice.absent && !choice.unconnected;
        });
}
