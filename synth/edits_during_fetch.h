#pragma once
// Which bytes of a dump on its way are older than what the synthesizer holds. The
// synthesizer takes the messages sent to it in order and answers each dump request with
// its edit buffer as it is then: a byte sent after a request went out holds, on the
// synthesizer, the value sent, not the one the answer carries. Such a byte is taken as
// sent when the answer is decoded; nothing is sent again, since the synthesizer has it.
//
// Dumps carry nothing that tells which request they answer, so each is matched with the
// oldest request that may still be answered, and a doubt is settled by keeping more bytes
// as sent, never fewer: a byte kept as sent that the synthesizer also holds is no error,
// a byte taken from an older answer is. A request waits at most an answer timeout; one
// that expired is still answered late by the next dump, and by no other. A program change
// ends every claim: the synthesizer's new program replaces whatever was sent before it.
// Pure logic, free of Qt and of the window.
#include "synth/patch_bytes.h"

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

class EditsDuringFetch {
public:
    using Bytes = std::bitset<kPatchByteCount>;

    // Requests waiting at most: a flood of them keeps memory flat.
    static constexpr std::size_t kMaxWaiting = 64;

    // A dump request has gone out.
    void RequestSent();
    // A parameter change for this byte has gone out.
    void Sent(int byte);
    // A program change has gone out, or the synthesizer has said it changed program.
    void ProgramChanged();
    // The answer timeout of the requests waiting has run out: each is past its answer.
    void Expired();
    // A dump has come: the bytes sent since the request it answers, as the synthesizer
    // holds them and the dump does not; none for a dump nobody asked for.
    Bytes DumpArrived();
    // Requests sent, neither answered nor expired yet.
    bool Waiting() const { return !waiting.empty(); }

private:
    Bytes SentSince(uint64_t mark) const;

    uint64_t sends = 0;                               // parameter changes so far
    uint64_t programSince = 0;                        // sends at the last program change
    std::deque<uint64_t> waiting;                     // sends before each request, oldest first
    std::optional<uint64_t> late;                     // sends before the oldest expired request
    std::array<uint64_t, kPatchByteCount> lastSent{}; // sends so far at each byte's last
};
