#pragma once
// The messages an input port received, on their way from the MIDI system's thread to
// the main thread: a ring of bytes with one writer and one reader that neither locks
// nor allocates. The MIDI system's thread (JACK's process thread, at a real-time
// priority) must not wait for a lock the main thread holds: the main thread may be put
// aside by the machine's other work while it holds it, and the process thread would
// then miss its period and the server lose that period's MIDI.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

class MessageRing {
public:
    // room: the bytes the ring holds, each message taking its size and a 4-byte length.
    explicit MessageRing(std::size_t room);

    // The writer's side: false, and nothing kept, when the message does not fit.
    bool Put(const uint8_t* data, std::size_t size);

    // The reader's side: the oldest message into `message`; false when none waits.
    bool Take(std::vector<uint8_t>& message);

private:
    void CopyIn(std::size_t at, const uint8_t* from, std::size_t size);
    void CopyOut(std::size_t at, uint8_t* to, std::size_t size) const;

    std::vector<uint8_t> ring_;
    // Bytes ever written and ever read: their difference is what waits.
    std::atomic<std::size_t> written_ = 0;
    std::atomic<std::size_t> read_ = 0;
};
