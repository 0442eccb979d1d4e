#pragma once
// Two connected descriptors, a pipe or a pair of Unix sockets, closed together when the
// owner ends or closes them: the way a signal handler or another thread wakes a poll or
// an event loop. Both ends are close-on-exec, so no program started meanwhile inherits
// them, and non-blocking when asked.
//
// Threads: one owner makes and closes the pair; the ends may be read and written from
// any thread, and written from a signal handler.

class DescriptorPair {
public:
    enum class Kind { kPipe, kSockets };
    enum class Blocking { kBlocking, kNonBlocking };

    DescriptorPair() = default;
    ~DescriptorPair();
    DescriptorPair(const DescriptorPair&) = delete;
    DescriptorPair& operator=(const DescriptorPair&) = delete;

    // Makes the pair and sets up both ends. False, with errno saying why, when that
    // fails; nothing is left open then. A pair already open is closed first.
    bool Open(Kind kind, Blocking blocking);
    void Close();

    // The end that is read (a pipe's read end; for sockets, the second) and the end that
    // is written; -1 while the pair is closed.
    int ReadEnd() const { return ends_[0]; }
    int WriteEnd() const { return ends_[1]; }

private:
    int ends_[2] = {-1, -1};
};
