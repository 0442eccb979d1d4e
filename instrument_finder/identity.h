#pragma once
// The two instruments' answers to "who is there": the requests the editor sends and the
// readers of what comes back. Pure byte logic, free of Qt.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

// F0 42 40 F7: the DW-6000's device id request, in its own form.
inline constexpr std::array<uint8_t, 4> kDw6000IdRequest{0xF0, 0x42, 0x40, 0xF7};
// F0 00 20 32 7F 15 01 F7: a BCR2000 of any device number, who is there.
inline constexpr std::array<uint8_t, 8> kBcr2000IdRequest{0xF0, 0x00, 0x20, 0x32,
                                                          0x7F, 0x15, 0x01, 0xF7};

// F0 42 3n 04 F7, any n: a DW-6000. Its answer tells no channel.
bool IsDw6000Id(std::span<const uint8_t> message);

struct Bcr2000Id {
    int device = 0;      // 0-15, for device id 1-16
    std::string version; // as it says it, "BCR2000 1.10"
    bool operator==(const Bcr2000Id&) const = default;
};
// F0 00 20 32 <device 00-0F> 15 02 <printable ASCII> F7.
std::optional<Bcr2000Id> ReadBcr2000Id(std::span<const uint8_t> message);
