#pragma once
// Edits that a patch being fetched must not undo. The synthesizer takes the messages
// sent to it in order and answers each dump request with the patch as it holds it then:
// a row edited after a request went out has, on the synthesizer, a value newer than the
// one the answer carries. Such a row keeps its edited value when the answer is decoded,
// and is sent again. Pure logic, free of Qt and of the window.
#include "synth/param_rows.h"

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <deque>

class EditsDuringFetch {
public:
    using Rows = std::bitset<kParamCount>;

    // Requests held unanswered at most: a synthesizer answers in milliseconds, so older
    // ones were lost on the way, and a flood of program changes keeps memory flat.
    static constexpr std::size_t kMaxUnanswered = 64;

    // A dump request has gone out.
    void RequestSent();
    // A row was edited by the user and its parameter change has gone out.
    void Edited(int row);
    // A dump has come: it answers the oldest request unanswered. The rows edited since
    // that request went out, whose values in the dump may be stale; none for a dump
    // nobody asked for.
    Rows DumpArrived();

private:
    uint64_t edits = 0;                           // edits so far
    std::deque<uint64_t> unanswered;              // edits made before each request, oldest first
    std::array<uint64_t, kParamCount> lastEdit{}; // edits so far at each row's last edit
};
