#include "synth/edits_during_fetch.h"

void EditsDuringFetch::RequestSent() {
    if (unanswered.size() == kMaxUnanswered)
        unanswered.pop_front();
    unanswered.push_back(edits);
}

void EditsDuringFetch::Edited(int row) {
    lastEdit[static_cast<std::size_t>(row)] = ++edits;
}

EditsDuringFetch::Rows EditsDuringFetch::DumpArrived() {
    Rows stale;
    if (unanswered.empty())
        return stale;
    const uint64_t before = unanswered.front();
    unanswered.pop_front();
    for (std::size_t row = 0; row < lastEdit.size(); ++row)
        stale[row] = lastEdit[row] > before;
    return stale;
}
