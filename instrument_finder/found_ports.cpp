/*
 * Turns a search's result and the ports chosen now into the device names to set and a sentence for
 * the user. A found device replaces a port's choice only where that choice does not work. The
 * description is checked against the choices of the moment, so it can be made again after the user
 * changes ports.
 */
#include "instrument_finder/found_ports.h"

namespace {

// An empty name counts as no choice, the same as a device that is absent or would not open.
bool Works(const PortChoice& choice) {
    return !choice.name.empty() && !choice.absent && !choice.unconnected;
}

// A working port leaves its slot empty, so the device the user chose is kept.
void ChooseWhereNeeded(FoundPorts& found, const PortChoices& choices, PortId port,
                       const std::string& name) {
    const auto slot = static_cast<std::size_t>(port);
    if (!Works(choices[slot]))
        found.names[slot] = name;
}

std::string Route(const std::string& from, const std::string& to) {
    return "from " + from + ", to " + to;
}

// What the ports chosen now make of a route found.
std::string Now(const PortChoices& choices, PortId in, PortId out, const std::string& from,
                const std::string& to) {
    const PortChoice& input = choices[static_cast<std::size_t>(in)];
    const PortChoice& output = choices[static_cast<std::size_t>(out)];
    // This test comes first, so a route that does not match the chosen names is reported that way
    // even when it is also absent.
    if (input.name != from || output.name != to)
        return " (not the ports chosen now)";
    if (input.absent || output.absent)
        return " (absent now)";
    return "";
}

} // namespace

FoundPorts PortsToChoose(const SearchResult& result, const PortChoices& choices) {
    FoundPorts found;
    if (const Dw6000Route* route = result.pairing.Dw6000()) {
        ChooseWhereNeeded(found, choices, PortId::SynthIn, route->from);
        ChooseWhereNeeded(found, choices, PortId::SynthOut, route->to);
        // The form was answered on route->to, so it is kept only when that device already is the
        // synthesizer's output or is about to be set as it.
        const auto out = static_cast<std::size_t>(PortId::SynthOut);
        if (found.names[out] || choices[out].name == route->to)
            found.form = result.form;
    }
    // The controller has no SysEx form to carry over.
    if (const Bcr2000Route* route = result.pairing.Bcr2000()) {
        ChooseWhereNeeded(found, choices, PortId::CtrlIn, route->from);
        ChooseWhereNeeded(found, choices, PortId::CtrlOut, route->to);
    }
    return found;
}

// Both of the route's ports are named whatever they held before, and the other instrument's slots
// stay empty, so its ports are left as they are.
FoundPorts PortsOf(const Dw6000Route& route) {
    FoundPorts found;
    found.names[static_cast<std::size_t>(PortId::SynthIn)] = route.from;
    found.names[static_cast<std::size_t>(PortId::SynthOut)] = route.to;
    return found;
}

FoundPorts PortsOf(const Bcr2000Route& route) {
    FoundPorts found;
    found.names[static_cast<std::size_t>(PortId::CtrlIn)] = route.from;
    found.names[static_cast<std::size_t>(PortId::CtrlOut)] = route.to;
    return found;
}

std::string DescribeRoute(const Dw6000Route& route) {
    return "DW-6000: " + Route(route.from, route.to);
}

std::string DescribeRoute(const Bcr2000Route& route) {
    return "BCR2000 (" + route.id.version + "): " + Route(route.from, route.to);
}

// Each instrument gives one of three sentences. With one route there is its description and the
// Now suffix, then "." or the no-patch advice when no form came. With an empty list there is what
// to check. Otherwise the route count is given, for example "The DW-6000 answers on 2 routes:
// choose one below."
std::string DescribeFound(const SearchResult& result, const PortChoices& choices) {
    const Pairing& pairing = result.pairing;
    std::string text;
    if (const Dw6000Route* route = pairing.Dw6000())
        text = DescribeRoute(*route) +
               Now(choices, PortId::SynthIn, PortId::SynthOut, route->from, route->to) +
               (result.form ? "."
                            : ", but it sent no patch: check that its MIDI enable switch is on "
                              "ALL; one that takes SysEx on its own MIDI channel only needs "
                              "that channel: choose a program on the DW-6000, then search "
                              "again.");
    else if (pairing.dw6000.empty())
        text = "No DW-6000 answered: check both MIDI cables between it and the interface, and "
               "that its MIDI enable switch is on ALL.";
    else
        text = "The DW-6000 answers on " + std::to_string(pairing.dw6000.size()) +
               " routes: choose one below.";
    // The synthesizer's sentence and the controller's are joined by a single space.
    text += ' ';
    if (const Bcr2000Route* route = pairing.Bcr2000())
        text += DescribeRoute(*route) +
                Now(choices, PortId::CtrlIn, PortId::CtrlOut, route->from, route->to) + ".";
    else if (pairing.bcr2000.empty())
        text += "No BCR2000 answered: check that it is switched on and connected (USB, or both "
                "MIDI cables), and set to a USB or MIDI mode that passes SysEx.";
    else
        text += "The BCR2000 answers on " + std::to_string(pairing.bcr2000.size()) +
                " routes: choose one below.";
    return text;
}
