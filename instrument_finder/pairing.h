#pragma once
// Which system ports lead to which instrument, from the identity requests sent and the
// replies heard. The requests go to one output at a time, each given a window of its own
// before the next, so a reply belongs to the output whose window it came in. Pure logic,
// free of Qt and of the ports.
#include "instrument_finder/identity.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Both identity requests sent to output at ms.
struct IdRequestSent {
    std::string output;
    int64_t ms = 0;
};
// A message heard on input at ms.
struct ReplyHeard {
    std::string input;
    std::vector<uint8_t> bytes;
    int64_t ms = 0;
};

// The editor's input ("from") and output ("to") of an instrument.
struct Dw6000Route {
    std::string from;
    std::string to;
    bool operator==(const Dw6000Route&) const = default;
};
struct Bcr2000Route {
    std::string from;
    std::string to;
    Bcr2000Id id;
    bool operator==(const Bcr2000Route&) const = default;
};

struct Pairing {
    // Every distinct route an instrument answered on, in the order first heard.
    std::vector<Dw6000Route> dw6000;
    std::vector<Bcr2000Route> bcr2000;

    // The one route, else null: none was heard, or several, which are the user's choice
    // and never the editor's guess.
    const Dw6000Route* Dw6000() const { return dw6000.size() == 1 ? &dw6000.front() : nullptr; }
    const Bcr2000Route* Bcr2000() const { return bcr2000.size() == 1 ? &bcr2000.front() : nullptr; }
};

// A reply counts for the output whose window [ms, ms + windowMs) it came in; one outside
// every window (before the first request, late, or in two overlapping windows) counts for
// none. Our own requests coming back through a port that echoes are no reply of any
// instrument, nor is anything else the readers of identity.h do not take.
Pairing PairReplies(std::span<const IdRequestSent> sent, std::span<const ReplyHeard> heard,
                    int windowMs);
