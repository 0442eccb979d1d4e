#include "sim/message_ring.h"

#include <gtest/gtest.h>

#include <numeric>
#include <thread>
#include <vector>

namespace {

std::vector<uint8_t> Message(std::size_t size, uint8_t first) {
    std::vector<uint8_t> message(size);
    std::iota(message.begin(), message.end(), first);
    return message;
}

// Messages of several sizes go round a small ring many times, each taken as it was put,
// and a message that does not fit the room left is refused whole.
TEST(MessageRing, KeepsEachMessageWholeAcrossTheRingsEndAndRefusesOneWithoutRoom) {
    MessageRing ring(64);
    std::vector<uint8_t> taken;
    EXPECT_FALSE(ring.Take(taken));
    for (int round = 0; round < 50; ++round)
        for (const std::size_t size : {3u, 1u, 26u, 17u}) {
            const std::vector<uint8_t> put = Message(size, uint8_t(round));
            ASSERT_TRUE(ring.Put(put.data(), put.size()));
            ASSERT_TRUE(ring.Take(taken));
            EXPECT_EQ(taken, put) << "round " << round << ", size " << size;
        }

    const std::vector<uint8_t> half = Message(28, 1); // 32 bytes with its length
    EXPECT_TRUE(ring.Put(half.data(), half.size()));
    EXPECT_TRUE(ring.Put(half.data(), half.size()));
    const std::vector<uint8_t> one = Message(1, 9);
    EXPECT_FALSE(ring.Put(one.data(), one.size()));
    ASSERT_TRUE(ring.Take(taken));
    EXPECT_EQ(taken, half);
    EXPECT_FALSE(ring.Put(Message(29, 0).data(), 29));
    EXPECT_TRUE(ring.Put(one.data(), one.size()));
    ASSERT_TRUE(ring.Take(taken));
    EXPECT_EQ(taken, half);
    ASSERT_TRUE(ring.Take(taken));
    EXPECT_EQ(taken, one);
    EXPECT_FALSE(ring.Take(taken));
}

// A writer thread that retries while the ring is full, and a reader taking as it comes:
// every message arrives once, whole and in order.
TEST(MessageRing, CarriesAStreamFromOneThreadToAnotherInOrder) {
    MessageRing ring(256);
    constexpr int kMessages = 20000;
    std::thread writer([&] {
        for (int k = 0; k < kMessages; ++k) {
            const std::vector<uint8_t> message = Message(1 + k % 40, uint8_t(k));
            while (!ring.Put(message.data(), message.size()))
                std::this_thread::yield();
        }
    });
    std::vector<uint8_t> taken;
    for (int k = 0; k < kMessages; ++k) {
        while (!ring.Take(taken))
            std::this_thread::yield();
        ASSERT_EQ(taken, Message(1 + k % 40, uint8_t(k))) << "message " << k;
    }
    writer.join();
    EXPECT_FALSE(ring.Take(taken));
}

} // namespace
