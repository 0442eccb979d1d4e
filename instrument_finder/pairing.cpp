/*
 * Assigns each heard identity reply to the one output whose request window it came in and gathers
 * the distinct routes of each instrument type.
 */
#include "instrument_finder/pairing.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace {

// The one output whose window holds ms.
std::optional<std::string> OutputAt(std::span<const IdRequestSent> sent, int64_t ms, int windowMs) {
    std::optional<std::string> found;
    for (const IdRequestSent& request : sent) {
        // The window is half-open: a request at 100 with windowMs 40 covers 100 through 139.
        if (ms < request.ms || ms >= request.ms + windowMs)
            continue;
        // A second window holding ms means the windows overlap, so the reply is ambiguous.
        if (found)
            return std::nullopt;
        found = request.output;
    }
    return found;
}

template <typename Route> void Add(std::vector<Route>& routes, Route route) {
    // The same reply heard again adds nothing, and the first-heard order is kept.
    if (std::find(routes.begin(), routes.end(), route) == routes.end())
        routes.push_back(std::move(route));
}

} // namespace

Pairing PairReplies(std::span<const IdRequestSent> sent, std::span<const ReplyHeard> heard,
                    int windowMs) {
    Pairing pairing;
    for (const ReplyHeard& reply : heard) {
        const std::optional<std::string> output = OutputAt(sent, reply.ms, windowMs);
        if (!output)
            continue;
        // A reply that neither reader takes is skipped.
        if (IsDw6000Id(reply.bytes))
            Add(pairing.dw6000, Dw6000Route{reply.input, *output});
        else if (const auto id = ReadBcr2000Id(reply.bytes))
            Add(pairing.bcr2000, Bcr2000Route{reply.input, *output, *id});
    }
    return pairing;
}
