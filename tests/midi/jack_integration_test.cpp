// The port layer over a real JACK server (scripts/test starts one with the dummy
// driver when none runs): ports found and opened by name, names that would collide
// listed apart, short and long messages both ways, a large SysEx split over the lent
// buffers, SysEx longer than a period carries both ways, a burst arriving whole, and
// every port of the services in one client.
#include "midi/midi_input.h"
#include "midi/midi_output.h"
#include "platform/midi_services/rtmidi_apis.h"
#include "platform/midi_services/rtmidi_services.h"

#include "support/jack_far_end.h"
#include "support/jack_raw_end.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <rtmidi/RtMidi.h>

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {
using Bytes = std::vector<uint8_t>;

class JackPorts : public testing::Test {
protected:
    void SetUp() override {
        if (!JackServerRunning())
            GTEST_SKIP() << "no JACK server runs (scripts/test starts one)";
        far = std::make_unique<FarEnd>(name);
        services = std::make_unique<RtMidiServices>("qv-test-" + pid);
        input = std::make_unique<TMidiInput>(*services);
        output = std::make_unique<TMidiOutput>(*services);
        input->SetProductName(name + "-tx:out");
        output->SetProductName(name + "-rx:in");
        input->OnMidiInput = [this](QObject*) {
            while (input->GetEventCount() > 0)
                events.push_back(input->GetMidiEvent());
        };
    }

    const std::string pid = std::to_string(getpid());
    const std::string name = "qv-far-" + pid;
    std::unique_ptr<FarEnd> far;
    std::unique_ptr<RtMidiServices> services;
    std::unique_ptr<TMidiInput> input;
    std::unique_ptr<TMidiOutput> output;
    std::vector<std::unique_ptr<TMyMidiEvent>> events;
};

TEST_F(JackPorts, ControlChangeAndLargeSysexReachTheInputPort) {
    input->OpenAndStart();
    ASSERT_TRUE(SendUntil(
        "an event",
        [&] {
            far->Send({0xB0, 37, 40});
        },
        [&] { return !events.empty(); }));
    Settle();
    for (const auto& event : events) {
        EXPECT_EQ(event->StatusByte, 0xB0);
        EXPECT_EQ(event->DataByte1, 37);
        EXPECT_EQ(event->DataByte2, 40);
    }
    const std::size_t first = events.size();

    Bytes block(5000);
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<uint8_t>(i % 0x80);
    block.front() = 0xF0;
    block.back() = 0xF7;
    far->Send(block);
    ASSERT_TRUE(WaitUntil("two more events", [&] { return events.size() == first + 2; }));
    ASSERT_EQ(events[first]->SysexSize, 4096);
    ASSERT_EQ(events[first + 1]->SysexSize, 904);
    Bytes joined(events[first]->SysexData.get(), events[first]->SysexData.get() + 4096);
    joined.insert(joined.end(), events[first + 1]->SysexData.get(),
                  events[first + 1]->SysexData.get() + 904);
    EXPECT_EQ(joined, block);
}

TEST_F(JackPorts, BurstOf2000ControlChangesArrivesCompleteAndInOrder) {
    // The far end's sender holds about a period's worth (RtMidi's JACK ring buffer), so
    // it is fed in slices of 100, one period apart: 2000 messages in some 60 ms, where a
    // cable needs 1.9 s. The port keeps its default ring of 1024.
    int overflows = 0;
    input->OnOverflow = [&](QObject*) { ++overflows; };
    input->OpenAndStart();
    // Sent from a thread of its own, as the instrument would, while the main thread
    // drains.
    std::thread sender([this] {
        for (int i = 0; i < 2000; ++i) {
            far->Send({static_cast<uint8_t>(0xB0 | (i >> 7) % 16), static_cast<uint8_t>(i & 0x7F),
                       static_cast<uint8_t>((i >> 4) & 0x7F)});
            if (i % 100 == 99)
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
    });
    const testing::AssertionResult arrived = WaitUntil(
        "2000 events", [&] { return events.size() >= 2000; }, std::chrono::seconds(10));
    sender.join();
    ASSERT_TRUE(arrived) << events.size();
    EXPECT_EQ(overflows, 0);
    for (int i = 0; i < 2000; ++i) {
        ASSERT_EQ(events[i]->StatusByte, 0xB0 | (i >> 7) % 16) << i;
        ASSERT_EQ(events[i]->DataByte1, i & 0x7F) << i;
        ASSERT_EQ(events[i]->DataByte2, (i >> 4) & 0x7F) << i;
    }
}

TEST_F(JackPorts, OutputPortSendsShortAndLongMessages) {
    ASSERT_TRUE(output->Open());
    int done = 0;
    output->OnMidiOutput = [&](QObject*) { ++done; };
    output->ControllerChange(0, 37, 40);
    const Bytes request = {0xF0, 0x42, 0x30, 0x04, 0x10, 0xF7};
    output->PutLong(request.data(), static_cast<uint16_t>(request.size()));
    ASSERT_TRUE(WaitUntil("both messages at the far end and the send done",
                          [&] { return far->Received().size() == 2 && done == 1; }));
    EXPECT_EQ(far->Received(), (std::vector<Bytes>{{0xB0, 37, 40}, request}));
    EXPECT_EQ(output->LongMessagesInFlight(), 0u);
}

// The server's MIDI ports, as a client of the test's own sees them.
std::vector<std::string> ServerPorts() {
    std::vector<std::string> names;
    jack_client_t* client = jack_client_open(("qv-lsp-" + std::to_string(getpid())).c_str(),
                                             JackNoStartServer, nullptr);
    if (client == nullptr)
        return names;
    const char** ports = jack_get_ports(client, nullptr, JACK_DEFAULT_MIDI_TYPE, 0);
    for (const char** port = ports; port != nullptr && *port != nullptr; ++port)
        names.emplace_back(*port);
    jack_free(ports);
    jack_client_close(client);
    return names;
}

TEST_F(JackPorts, FourPortsOpenedAreOneClientNamedAfterTheProcess) {
    FarEnd second("qv-second-" + pid);
    TMidiInput secondInput(*services);
    TMidiOutput secondOutput(*services);
    // Listed anew, once the server tells of the second far end's ports.
    ASSERT_TRUE(WaitUntil("the second far end listed", [&] {
        const std::vector<std::string> inputs = input->DeviceNames();
        const std::vector<std::string> outputs = output->DeviceNames();
        return std::ranges::count(inputs, second.Source()) == 1 &&
               std::ranges::count(outputs, second.Sink()) == 1;
    }));
    secondInput.SetProductName(second.Source());
    secondOutput.SetProductName(second.Sink());
    input->OpenAndStart();
    ASSERT_TRUE(output->Open());
    secondInput.OpenAndStart();
    ASSERT_TRUE(secondOutput.Open());

    std::set<std::string> clients;
    int ports = 0;
    for (const std::string& port : ServerPorts())
        if (port.rfind("qv-test-", 0) == 0) {
            clients.insert(port.substr(0, port.find(':')));
            ++ports;
        }
    EXPECT_EQ(clients, std::set<std::string>{"qv-test-" + pid + "-" + pid});
    EXPECT_EQ(ports, 4);

    // Each port still carries its own device's messages.
    const auto send = [&] {
        far->Send({0x90, 1, 1});
        second.Send({0x90, 2, 2});
        output->ControllerChange(0, 3, 3);
        secondOutput.ControllerChange(0, 4, 4);
    };
    ASSERT_TRUE(SendUntil("a message at each of the three ends", send, [&] {
        return !events.empty() && !far->Received().empty() && !second.Received().empty();
    }));
    Settle();
    for (const auto& event : events)
        EXPECT_EQ(event->DataByte1, 1);
    for (const Bytes& message : far->Received())
        EXPECT_EQ(message, (Bytes{0xB0, 3, 3}));
    for (const Bytes& message : second.Received())
        EXPECT_EQ(message, (Bytes{0xB0, 4, 4}));
    secondInput.StopAndClose();
}

// SysEx as long as one period of JACK 2 carries, and longer, byte for byte both ways: out
// in order with what follows it, spread over periods when it must be; in whole, or in
// parts over several periods.
TEST_F(JackPorts, LongSysexCrossesBothWaysByteForByte) {
    RawJackEnd raw("qv-raw-" + pid);
    ASSERT_TRUE(raw.Active());
    input->DeviceCount();
    output->DeviceCount();
    input->SetProductName(raw.Source());
    output->SetProductName(raw.Sink());
    input->SetSysexBufferSize(0x8000);
    input->SetSysexBufferCount(8);
    input->OpenAndStart();
    ASSERT_TRUE(output->Open());

    const Bytes after = {0xB0, 7, 9};
    for (const std::size_t size : {std::size_t{32720}, std::size_t{65000}}) {
        SCOPED_TRACE(size);
        Bytes block(size);
        for (std::size_t i = 0; i < size; ++i)
            block[i] = static_cast<uint8_t>((i * 7) % 0x80);
        block.front() = 0xF0;
        block.back() = 0xF7;

        const std::size_t eventsBefore = raw.Events();
        const Bytes receivedBefore = raw.Received();
        output->PutLong(block.data(), static_cast<uint16_t>(size));
        output->ControllerChange(0, after[1], after[2]);
        Bytes expected = receivedBefore;
        expected.insert(expected.end(), block.begin(), block.end());
        expected.insert(expected.end(), after.begin(), after.end());
        ASSERT_TRUE(WaitUntil("the block and the control change at the far end",
                              [&] { return raw.Received().size() >= expected.size(); }));
        EXPECT_EQ(raw.Received(), expected);
        if (size > 32768) {
            EXPECT_GE(raw.Events() - eventsBefore, 3u);
        }

        events.clear();
        const std::size_t half = size / 2;
        raw.Send(size > 32768 ? std::vector<Bytes>{Bytes(block.begin(), block.begin() + half),
                                                   Bytes(block.begin() + half, block.end())}
                              : std::vector<Bytes>{block});
        Bytes joined;
        ASSERT_TRUE(WaitUntil("the block whole at the input port", [&] {
            for (; !events.empty(); events.erase(events.begin()))
                joined.insert(joined.end(), events.front()->SysexData.get(),
                              events.front()->SysexData.get() + events.front()->SysexSize);
            return joined.size() >= size;
        }));
        EXPECT_TRUE(raw.Sent());
        EXPECT_EQ(joined, block);
    }
}

TEST_F(JackPorts, DeviceNamesAreListedAndOpenedByName) {
    EXPECT_EQ(input->ProductName(), name + "-tx:out");
    EXPECT_EQ(output->ProductName(), name + "-rx:in");
    // The numbering shifts when another client appears; the name still finds the port.
    FarEnd another("qv-other-" + std::to_string(getpid()));
    input->OpenAndStart();
    far->Send({0x90, 60, 1});
    ASSERT_TRUE(WaitUntil("one event", [&] { return events.size() == 1; }));
    EXPECT_EQ(events[0]->StatusByte, 0x90);
}

// Two ports whose names differ only after the name limit: listed under two names, the
// same on every listing, and each name opens its own port.
TEST_F(JackPorts, NamesThatDifferOnlyPastTheLimitAreListedApartAndOpenTheirOwnPort) {
    const std::string common = "qv-a-rather-long-client-name-" + std::to_string(getpid()) + "-";
    ASSERT_GT(common.size(), kMaxDeviceNameLength);
    RtMidiOut first(RtMidi::UNIX_JACK, common + "1");
    RtMidiOut second(RtMidi::UNIX_JACK, common + "2");
    first.openVirtualPort("out");
    second.openVirtualPort("out");

    auto namesOf = [&](RtMidiServices& listing) {
        std::map<std::string, std::string> names; // full name -> listed name
        for (const RtMidiServices::ListedDevice& device : listing.ListedInputs())
            if (device.fullName.rfind(common, 0) == 0)
                names[device.fullName] = device.name;
        return names;
    };
    // A server may tell of a new port a little after its client made it (PipeWire does).
    std::map<std::string, std::string> names;
    ASSERT_TRUE(WaitUntil("both ports listed", [&] {
        input->DeviceCount();
        names = namesOf(*services);
        return names.size() == 2;
    }));
    const std::string firstName = names.at(common + "1:out");
    const std::string secondName = names.at(common + "2:out");
    EXPECT_NE(firstName, secondName);
    EXPECT_LE(firstName.size(), kMaxDeviceNameLength);
    EXPECT_LE(secondName.size(), kMaxDeviceNameLength);
    RtMidiServices again("qv-again-" + std::to_string(getpid()));
    EXPECT_EQ(namesOf(again), names);

    for (const auto& [name, sender, other] :
         {std::tuple{firstName, &first, &second}, std::tuple{secondName, &second, &first}}) {
        SCOPED_TRACE(name);
        events.clear();
        input->SetProductName(name);
        input->OpenAndStart();
        const std::vector<unsigned char> fromOther = {0x90, 1, 1}, fromSender = {0x90, 2, 2};
        RtMidiOut* const from = sender;
        RtMidiOut* const elsewhere = other;
        const auto send = [&] {
            elsewhere->sendMessage(&fromOther);
            from->sendMessage(&fromSender);
        };
        ASSERT_TRUE(SendUntil("an event", send, [&] { return !events.empty(); }));
        Settle();
        for (const auto& event : events)
            EXPECT_EQ(event->DataByte1, 2);
        input->StopAndClose();
    }
}
} // namespace
