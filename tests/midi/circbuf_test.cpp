/*
 * Tests a fixed-capacity ring of MIDI items and the driver callback that fills it and posts
 * notices through a notification window. CircbufPutEvent fails when the ring is full,
 * CircbufReadEvent copies the oldest item without taking it, and CircbufRemoveEvent drops it;
 * Filled counts what is held. The Callback fixture connects a four-slot ring and a window whose
 * handler records every post. DispatchWaiting must run before posts show up in `posted`. The last
 * test drives the window's own event loop with a handler that throws.
 */
#include "midi/circbuf.h"
#include "midi/midi_callback.h"
#include "platform/notify/notify_window.h"

#include "support/error_of.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {
// The ring is freed through CircbufFree even when an ASSERT leaves a test early.
struct RingDeleter {
    void operator()(TCircularBuffer* ring) const { CircbufFree(ring); }
};
using Ring = std::unique_ptr<TCircularBuffer, RingDeleter>;

// A short-message item: time stamp, message, and no sysex header.
TMidiBufferItem Short(uint32_t message, uint32_t stamp = 0) {
    return {stamp, message, nullptr};
}

// For each capacity, exactly that many puts succeed and the next one fails. One remove then frees
// a slot. Capacity 1 covers the case where one item already fills the ring.
TEST(Ring, AcceptsCapacityRefusesOneMoreAndTakesAgainAfterARemove) {
    for (uint16_t capacity : {uint16_t{1}, uint16_t{3}, uint16_t{1024}, kMaxRingSlots}) {
        Ring ring(CircbufAlloc(capacity));
        ASSERT_TRUE(ring) << capacity;
        for (uint16_t i = 0; i < capacity; ++i)
            ASSERT_TRUE(CircbufPutEvent(ring.get(), Short(i))) << capacity;
        EXPECT_FALSE(CircbufPutEvent(ring.get(), Short(0xFFFF))) << capacity;
        EXPECT_EQ(ring->Filled, capacity);
        ASSERT_TRUE(CircbufRemoveEvent(ring.get()));
        EXPECT_TRUE(CircbufPutEvent(ring.get(), Short(7))) << capacity;
    }
}

TEST(Ring, CapacityOutsideOneTo5461MakesNoRing) {
    // Zero, one past kMaxRingSlots, and the largest uint16_t all give no ring.
    EXPECT_EQ(CircbufAlloc(0), nullptr);
    EXPECT_EQ(CircbufAlloc(kMaxRingSlots + 1), nullptr);
    EXPECT_EQ(CircbufAlloc(0xFFFF), nullptr);
}

TEST(Ring, ItemsComeOutInOrderAcrossTheWrap) {
    Ring ring(CircbufAlloc(4));
    std::vector<uint32_t> out;
    uint32_t next = 0;
    // Three rounds of three puts and three takes wrap the pointers twice.
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(CircbufPutEvent(ring.get(), Short(next++)));
        TMidiBufferItem item{};
        while (CircbufReadEvent(ring.get(), item)) {
            out.push_back(item.ShortMessage);
            CircbufRemoveEvent(ring.get());
        }
    }
    std::vector<uint32_t> expected(9);
    for (uint32_t i = 0; i < 9; ++i)
        expected[i] = i;
    EXPECT_EQ(out, expected);
    // Once every item has been taken, the read and write slots meet again.
    EXPECT_EQ(ring->ReadSlot, ring->WriteSlot);
}

// The driver's thread puts while the main thread takes, as in a port: every item
// arrives once, whole and in order, however the two threads interleave.
TEST(Ring, TwoThreadsPassAMillionItemsWholeAndInOrder) {
    constexpr uint32_t kItems = 1'000'000;
    Ring ring(CircbufAlloc(1024));
    std::thread producer([&] {
        for (uint32_t i = 0; i < kItems; ++i) {
            // Every field is derived from i: the stamp is ~i and the header is i * 8, a pointer
            // that is only compared and never read. An item whose fields come from two different
            // puts then fails the check below. Each side yields when the ring is full or empty.
            const TMidiBufferItem item{~i, i, reinterpret_cast<MidiHeader*>(uintptr_t{i} * 8)};
            while (!CircbufPutEvent(ring.get(), item))
                std::this_thread::yield();
        }
    });
    uint32_t next = 0;
    uint32_t wrong = 0;
    while (next < kItems) {
        TMidiBufferItem item{};
        if (!CircbufReadEvent(ring.get(), item)) {
            std::this_thread::yield();
            continue;
        }
        if (item.ShortMessage != next || item.TimeStamp != ~next ||
            item.SysexHeader != reinterpret_cast<MidiHeader*>(uintptr_t{next} * 8))
            ++wrong;
        CircbufRemoveEvent(ring.get());
        ++next;
    }
    producer.join();
    EXPECT_EQ(wrong, 0u) << "items out of order or torn";
    // Every item has been taken, so nothing is left counted.
    EXPECT_EQ(ring->Filled, 0);
}

TEST(Ring, ReadTwiceWithoutRemoveGivesTheSameItemAndEmptyRingGivesNone) {
    Ring ring(CircbufAlloc(2));
    TMidiBufferItem item{};
    // On an empty ring, both reading and removing report failure.
    EXPECT_FALSE(CircbufReadEvent(ring.get(), item));
    EXPECT_FALSE(CircbufRemoveEvent(ring.get()));
    CircbufPutEvent(ring.get(), Short(0x4025B0, 17));
    CircbufPutEvent(ring.get(), Short(0x90));
    TMidiBufferItem first{}, second{};
    // A read does not advance the ring, so two reads return the same first item and Filled stays
    // 2.
    ASSERT_TRUE(CircbufReadEvent(ring.get(), first));
    ASSERT_TRUE(CircbufReadEvent(ring.get(), second));
    EXPECT_EQ(first.ShortMessage, 0x4025B0u);
    EXPECT_EQ(second.ShortMessage, 0x4025B0u);
    EXPECT_EQ(second.TimeStamp, 17u);
    EXPECT_EQ(ring->Filled, 2);
}

// The driver callback against a real ring and notification window.
class Callback : public testing::Test {
protected:
    // Members are built in declaration order, ring and posted before window, so the window's
    // handler never sees an unbuilt vector. The empty second argument gives the window no error
    // handler. data comes from TPortCallbackDataAlloc and is released in the destructor.
    Callback()
        : window(
              [this](uint32_t message, uintptr_t param1, uintptr_t param2) {
                  posted.push_back({message, param1, param2});
                  return uintptr_t{0};
              },
              {}) {
        data = TPortCallbackDataAlloc();
        data->Buffer = ring.get();
        data->Window = &window;
    }
    ~Callback() override { TPortCallbackDataFree(data); }

    void Filters(bool sysexOnly, bool dropClock, bool dropSensing) {
        data->SysexOnly = sysexOnly;
        data->DropTimingClock = dropClock;
        data->DropActiveSensing = dropSensing;
    }
    std::vector<uint32_t> Stored() {
        std::vector<uint32_t> stored;
        TMidiBufferItem item{};
        while (CircbufReadEvent(ring.get(), item)) {
            // A sysex item is recorded as 0xF0, so one vector can hold both kinds.
            stored.push_back(item.SysexHeader ? 0xF0 : item.ShortMessage);
            CircbufRemoveEvent(ring.get());
        }
        return stored;
    }

    struct Post {
        uint32_t message;
        uintptr_t param1, param2;
    };
    Ring ring{CircbufAlloc(4)};
    std::vector<Post> posted;
    TNotifyWindow window;
    TPortCallbackData* data;
};

// The clock and sensing filters drop only the single bytes F8 and FE. A quarter frame (0x35F1) and
// F8 with a data byte (0x1F8) pass. Sysex-only drops short messages but keeps long blocks, whole
// or in error. Input errors and open notices store nothing. Each stored item brings exactly one
// kEventsWaiting post.
TEST_F(Callback, FiltersDropOnlyWhatTheyName) {
    MidiHeader header;
    const auto sysex = reinterpret_cast<uintptr_t>(&header);
    struct Case {
        const char* what;
        bool sysexOnly, dropClock, dropSensing;
        uint32_t message;
        uintptr_t param1;
        bool stored;
    };
    const Case cases[] = {
        {"clock dropped", false, true, false, MidiCallbackMessage::kInputData, 0xF8, false},
        {"clock kept without its filter", false, false, true, MidiCallbackMessage::kInputData, 0xF8,
         true},
        {"sensing dropped", false, false, true, MidiCallbackMessage::kInputData, 0xFE, false},
        {"sensing kept without its filter", false, true, false, MidiCallbackMessage::kInputData,
         0xFE, true},
        {"quarter frame is not timing clock", false, true, true, MidiCallbackMessage::kInputData,
         0x35F1, true},
        {"only the one-byte message matches", false, true, true, MidiCallbackMessage::kInputData,
         0x1F8, true},
        {"control change passes", false, true, true, MidiCallbackMessage::kInputData, 0x2825B0,
         true},
        {"sysex-only drops short messages", true, false, false, MidiCallbackMessage::kInputData,
         0x2825B0, false},
        {"sysex-only keeps complete blocks", true, true, true, MidiCallbackMessage::kInputLongData,
         sysex, true},
        {"sysex-only keeps incomplete blocks", true, true, true,
         MidiCallbackMessage::kInputLongError, sysex, true},
        {"input error is ignored", false, false, false, MidiCallbackMessage::kInputError, 0x90,
         false},
        {"open notice is ignored", false, false, false, MidiCallbackMessage::kInputOpened, 0,
         false},
    };
    for (const Case& c : cases) {
        Filters(c.sysexOnly, c.dropClock, c.dropSensing);
        posted.clear();
        // Handle 0, then the message, the callback data as instance, param1, and 9, which the next
        // test shows is stored as the time stamp.
        midiHandler(0, c.message, data, c.param1, 9);
        window.DispatchWaiting();
        const std::vector<uint32_t> stored = Stored();
        EXPECT_EQ(stored.size(), c.stored ? 1u : 0u) << c.what;
        ASSERT_EQ(posted.size(), c.stored ? 1u : 0u) << c.what;
        if (c.stored) {
            EXPECT_EQ(posted[0].message, PortNotification::kEventsWaiting) << c.what;
        }
    }
}

// A short message is stored with a null header. A sysex block is stored with its header and
// ShortMessage 0. Each event gets its own post.
TEST_F(Callback, StoresTimeStampAndHeaderAndPostsOnePerEvent) {
    MidiHeader header;
    midiHandler(0, MidiCallbackMessage::kInputData, data, 0x2825B0, 1234);
    midiHandler(0, MidiCallbackMessage::kInputLongData, data, reinterpret_cast<uintptr_t>(&header),
                1240);
    window.DispatchWaiting();
    TMidiBufferItem item{};
    ASSERT_TRUE(CircbufReadEvent(ring.get(), item));
    EXPECT_EQ(item.TimeStamp, 1234u);
    EXPECT_EQ(item.ShortMessage, 0x2825B0u);
    EXPECT_EQ(item.SysexHeader, nullptr);
    CircbufRemoveEvent(ring.get());
    ASSERT_TRUE(CircbufReadEvent(ring.get(), item));
    EXPECT_EQ(item.TimeStamp, 1240u);
    EXPECT_EQ(item.ShortMessage, 0u);
    EXPECT_EQ(item.SysexHeader, &header);
    EXPECT_EQ(posted.size(), 2u);
}

TEST_F(Callback, FullRingPostsOverflowCarryingARefusedSysexBuffer) {
    // Four messages fill the four slots. The next two are refused, each posting kRingFull instead
    // of being stored, so the four items already held stay untouched.
    for (int i = 0; i < 4; ++i)
        midiHandler(0, MidiCallbackMessage::kInputData, data, 0x90, 0);
    MidiHeader header;
    data->OpenSerial = 3;
    midiHandler(0, MidiCallbackMessage::kInputData, data, 0x80, 0);
    midiHandler(0, MidiCallbackMessage::kInputLongData, data, reinterpret_cast<uintptr_t>(&header),
                0);
    window.DispatchWaiting();
    ASSERT_EQ(posted.size(), 6u);
    EXPECT_EQ(posted[4].message, PortNotification::kRingFull);
    EXPECT_EQ(posted[4].param2, 0u);
    EXPECT_EQ(posted[5].message, PortNotification::kRingFull);
    // A refused sysex carries OpenSerial in param1 and its header in param2, while a refused short
    // message has param2 0.
    EXPECT_EQ(posted[5].param1, 3u);
    EXPECT_EQ(posted[5].param2, reinterpret_cast<uintptr_t>(&header));
    EXPECT_EQ(Stored().size(), 4u);
}

// With no ring, the input messages post nothing. Only kOutputDone posts, with param1 0 and the
// header in param2.
TEST_F(Callback, OutputRecordHasNoRingAndOnlyPassesLongMessageDone) {
    data->Buffer = nullptr;
    MidiHeader header;
    midiHandler(0, MidiCallbackMessage::kInputData, data, 0x90, 0);
    midiHandler(0, MidiCallbackMessage::kInputLongData, data, reinterpret_cast<uintptr_t>(&header),
                0);
    midiHandler(0, MidiCallbackMessage::kOutputDone, data, reinterpret_cast<uintptr_t>(&header), 0);
    window.DispatchWaiting();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].message, PortNotification::kOutputDone);
    EXPECT_EQ(posted[0].param1, 0u);
    EXPECT_EQ(posted[0].param2, reinterpret_cast<uintptr_t>(&header));
}
// Through the real event loop: the failures go to the error handler, never through the
// socket notifier, and every record still arrives in order.
TEST(NotifyWindow, RecordsArriveInOrderAndOutliveAFailingHandler) {
    // The handler throws on messages 2 and 150. Both errors must reach the window's error handler
    // as text, in order, while all 200 messages are still handled in the order they were posted.
    std::vector<uint32_t> handled;
    std::vector<std::string> errors;
    TNotifyWindow window(
        [&](uint32_t message, uintptr_t, uintptr_t) -> uintptr_t {
            handled.push_back(message);
            if (message == 2 || message == 150)
                throw std::runtime_error("handler failed on " + std::to_string(message));
            return 0;
        },
        [&](const std::exception_ptr& error) { errors.push_back(MessageOf(error)); });
    for (uint32_t message = 1; message <= 200; ++message)
        ASSERT_TRUE(window.Post(message, 0, 0));
    EXPECT_TRUE(WaitUntil("200 messages handled", [&] { return handled.size() == 200; }));
    EXPECT_EQ(errors, (std::vector<std::string>{"handler failed on 2", "handler failed on 150"}));
    for (uint32_t i = 0; i < handled.size(); ++i)
        ASSERT_EQ(handled[i], i + 1);
}
} // namespace
