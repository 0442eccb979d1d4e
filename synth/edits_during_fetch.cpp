#include "synth/edits_during_fetch.h"

#include <algorithm>

void EditsDuringFetch::RequestSent() {
    if (waiting.size() == kMaxWaiting) {
        // The oldest is answered late at best.
        if (!late)
            late = waiting.front();
        waiting.pop_front();
    }
    waiting.push_back(sends);
}

void EditsDuringFetch::Sent(int byte) {
    lastSent[static_cast<std::size_t>(byte)] = ++sends;
}

void EditsDuringFetch::ProgramChanged() {
    programSince = sends;
}

void EditsDuringFetch::Expired() {
    if (waiting.empty())
        return;
    if (!late)
        late = waiting.front();
    waiting.clear();
}

EditsDuringFetch::Bytes EditsDuringFetch::DumpArrived() {
    uint64_t mark = 0;
    if (late) {
        // The answer to an expired request comes before any to the requests after it,
        // lost or not: this dump may be it.
        mark = *late;
        late.reset();
    } else if (!waiting.empty()) {
        mark = waiting.front();
        waiting.pop_front();
    } else {
        return {};
    }
    return SentSince(std::max(mark, programSince));
}

EditsDuringFetch::Bytes EditsDuringFetch::SentSince(uint64_t mark) const {
    Bytes bytes;
    for (std::size_t byte = 0; byte < lastSent.size(); ++byte)
        bytes[byte] = lastSent[byte] > mark;
    return bytes;
}
