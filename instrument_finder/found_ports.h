#pragma once
// What a search found, as the ports to choose and the words that say it. Pure logic,
// free of Qt.
#include "instrument_finder/instrument_search.h"
#include "port_choices/port_choices.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

struct FoundPorts {
    // The device to choose for each port, by PortId; none leaves the port as it is.
    std::array<std::optional<std::string>, 4> names;
    // The SysEx form the synthesizer answered, to be kept.
    std::optional<SysexForm> form;
    bool operator==(const FoundPorts&) const = default;
};

// The ports of an instrument found on one route, where the choice does not work (no
// device, one absent or one that would not open): a device there and working was chosen
// by the user and stays. The synthesizer's SysEx form comes with its output.
FoundPorts PortsToChoose(const SearchResult& result, const PortChoices& choices);

// A route the user picked among several: both its ports, whatever they had.
FoundPorts PortsOf(const Dw6000Route& route);
FoundPorts PortsOf(const Bcr2000Route& route);

// "DW-6000: from X, to Y. BCR2000 (BCR2000 1.10): from A, to B.", or for an instrument not
// found, what to check; one found on several routes is to be chosen. It stays true as the
// ports change after the search: a route found that the ports chosen now do not use, or
// that is absent, is said to be so.
std::string DescribeFound(const SearchResult& result, const PortChoices& choices);

// One line for a route in a list to choose from.
std::string DescribeRoute(const Dw6000Route& route);
std::string DescribeRoute(const Bcr2000Route& route);
