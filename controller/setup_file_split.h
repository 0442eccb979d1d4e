#pragma once
// How a controller set-up file is cut into the SysEx messages that are sent one by one.
// The file's bytes belong to the controller and are not interpreted: a message is the
// run from the latest 0xF0 through the next 0xF7.
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

// The file the editor sends, looked up in the process's current folder.
inline constexpr const char* kSetupFileName = "Quorvin.SYX";

// The output port takes a message's length as 16 bits.
inline constexpr std::size_t kMaxSetupMessageLength = 65535;

struct SetupMessage {
    std::size_t position; // of its first byte in the file
    std::size_t length;

    bool operator==(const SetupMessage&) const = default;
};

class ESetupFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The messages in the order they are sent. One scan keeps a start position, 0 at first:
// an 0xF0 moves it to itself, an 0xF7 ends a message from the start position through
// itself. So bytes outside messages are skipped, a second 0xF0 starts afresh, an 0xF7
// before any 0xF0 sends from the file's first byte, and an 0xF7 after another sends again
// from the same 0xF0. A message longer than the port can send refuses the whole file
// with ESetupFileError naming it, so that nothing of such a file is sent.
std::vector<SetupMessage> SplitSetupFile(std::span<const uint8_t> file);
