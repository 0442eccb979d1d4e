#pragma once
// The BCR2000's programming language travels one text line a SysEx message:
//   F0 00 20 32 <device> <model> 20 <index high 7 bits> <index low 7 bits> <text> F7
// The controller answers each line with its index and an error code, 0 for success.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr uint8_t kBclAnyDevice = 0x7F;
inline constexpr uint8_t kBclModelBcr2000 = 0x15;
inline constexpr int kBclMaxIndex = 0x3FFF; // 14 bits

// One line as a message for any device id and the BCR2000 only. Throws
// std::invalid_argument for an index outside 0..16383 or a byte the controller does not
// take as text (anything but printable 7-bit ASCII).
std::vector<uint8_t> BclMessage(int index, std::string_view text);

// The lines as one file of messages, indexed 0, 1, 2, ... as the controller insists.
std::vector<uint8_t> BclFile(const std::vector<std::string>& lines);
