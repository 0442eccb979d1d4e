/*
 * Put writes a 4-byte length and then the message at the count of bytes ever written, and only
 * then publishes the new count; Take copies both out at the count ever read and then publishes its
 * own. The counts only grow, and CopyIn and CopyOut fold them into the ring.
 */
#include "sim/message_ring.h"

#include <algorithm>

namespace {
using Length = uint32_t;
}

MessageRing::MessageRing(std::size_t room) : ring_(room) {}

bool MessageRing::Put(const uint8_t* data, std::size_t size) {
    const std::size_t written = written_.load(std::memory_order_relaxed);
    // The acquire pairs with Take's release, so space counted as free has already been copied out.
    const std::size_t free = ring_.size() - (written - read_.load(std::memory_order_acquire));
    // The length and the message must both fit: with 16 bytes free, a 12-byte message goes in and
    // a 13-byte one is refused.
    if (size > free || free - size < sizeof(Length))
        return false;
    const auto length = static_cast<Length>(size);
    CopyIn(written, reinterpret_cast<const uint8_t*>(&length), sizeof length);
    CopyIn(written + sizeof length, data, size);
    // Release after both copies, so a reader that sees the new count also sees the bytes.
    written_.store(written + sizeof length + size, std::memory_order_release);
    return true;
}

bool MessageRing::Take(std::vector<uint8_t>& message) {
    const std::size_t read = read_.load(std::memory_order_relaxed);
    if (written_.load(std::memory_order_acquire) == read)
        return false;
    Length length = 0;
    CopyOut(read, reinterpret_cast<uint8_t*>(&length), sizeof length);
    message.resize(length);
    CopyOut(read + sizeof length, message.data(), length);
    read_.store(read + sizeof length + length, std::memory_order_release);
    return true;
}

void MessageRing::CopyIn(std::size_t at, const uint8_t* from, std::size_t size) {
    const std::size_t start = at % ring_.size();
    // With a ring of 8 and at 14, start is 6, so 2 bytes go at the end and the rest at the front;
    // when all of them fit, the second copy is empty.
    const std::size_t first = std::min(size, ring_.size() - start);
    std::copy(from, from + first, ring_.begin() + static_cast<std::ptrdiff_t>(start));
    std::copy(from + first, from + size, ring_.begin());
}

void MessageRing::CopyOut(std::size_t at, uint8_t* to, std::size_t size) const {
    const std::size_t start = at % ring_.size();
    const std::size_t first = std::min(size, ring_.size() - start);
    const auto begin = ring_.begin() + static_cast<std::ptrdiff_t>(start);
    std::copy(begin, begin + static_cast<std::ptrdiff_t>(first), to);
    std::copy(ring_.begin(), ring_.begin() + static_cast<std::ptrdiff_t>(size - first), to + first);
}
