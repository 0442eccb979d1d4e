#include "platform/midi_services/device_names.h"
#include "platform/midi_services/midi_services.h"
#include "platform/midi_services/rtmidi_back_end.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

TEST(DeviceNames, StableNamesLeaveOutAlsaNumbersOnly) {
    struct Case {
        RtMidi::Api api;
        std::string reported, stable;
    };
    const Case cases[] = {
        {RtMidi::LINUX_ALSA, "BCR2000:BCR2000 Port 1 24:0", "BCR2000:BCR2000 Port 1"},
        {RtMidi::LINUX_ALSA, "Midi Through:Midi Through Port-0 14:0",
         "Midi Through:Midi Through Port-0"},
        {RtMidi::UNIX_JACK, "acc-synth:out", "acc-synth:out"},
        {RtMidi::UNIX_JACK, "client 14:0", "client 14:0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RtMidiBackEnd::StableName(c.api, c.reported), c.stable) << c.reported;
}

// Two identical interfaces differ only in their ALSA addresses: a listed port opens at
// its own address, and only while the port there still carries its name.
TEST(DeviceNames, AListedPortOpensAtItsOwnAddressOnly) {
    const std::string through = "Midi Through:Midi Through Port-0 14:0";
    const std::string first = "BCR2000:BCR2000 Port 1 20:0";
    const std::string second = "BCR2000:BCR2000 Port 1 24:0";
    struct Case {
        const char* what;
        std::vector<std::string> reported;
        std::string listed;
        std::optional<unsigned> number;
    };
    const Case cases[] = {
        {"the first of two", {through, first, second}, first, 1},
        {"the second of two", {through, first, second}, second, 2},
        {"numbered anew since listing", {first, second}, second, 1},
        {"gone, its twin left", {through, first}, second, std::nullopt},
        {"back at another address", {first, "BCR2000:BCR2000 Port 1 28:0"}, second, std::nullopt},
        {"another interface in its place",
         {first, "UM-ONE:UM-ONE MIDI 1 24:0"},
         second,
         std::nullopt},
        {"a JACK port, by its name", {"synth:in", "bcr:in"}, "bcr:in", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RtMidiBackEnd::PortNumber(c.reported, c.listed), c.number) << c.what;
}

TEST(DeviceNames, NamesAreCutAndOnlyCollidingOnesGetASuffix) {
    const std::string longA = "a-very-long-jack-client-name:and-its-port-1";
    const std::string longB = "a-very-long-jack-client-name:and-its-port-2";
    const std::vector<std::string> full = {"BCR2000:out", longA, longB,
                                           "another-long-jack-client-name:its-port"};
    const std::vector<std::string> keys = {"JACK:" + full[0], "JACK:" + full[1], "JACK:" + full[2],
                                           "JACK:" + full[3]};
    const std::vector<std::string> names = UniqueDeviceNames(full, keys);
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(names[0], "BCR2000:out");
    // Unique after the cut, so it keeps the plain cut name that was remembered before.
    EXPECT_EQ(names[3], "another-long-jack-client-name:i");
    for (std::size_t i : {1u, 2u}) {
        EXPECT_EQ(names[i].size(), kMaxDeviceNameLength);
        EXPECT_EQ(names[i].substr(0, 27), full[i].substr(0, 26) + "~");
    }
    EXPECT_NE(names[1], names[2]);
    // The same ports give the same names, in any order.
    const std::vector<std::string> swapped =
        UniqueDeviceNames({full[2], full[1]}, {keys[2], keys[1]});
    EXPECT_EQ(swapped, (std::vector<std::string>{names[2], names[1]}));
}

TEST(DeviceNames, TheSamePortOnTwoBackEndsAndEqualKeysStillGetUniqueNames) {
    const std::string port = "BCR2000:BCR2000 Port 1";
    const std::vector<std::string> bothApis =
        UniqueDeviceNames({port, port}, {"ALSA:" + port, "JACK:" + port});
    EXPECT_NE(bothApis[0], bothApis[1]);
    const std::vector<std::string> same = UniqueDeviceNames({port, port, port}, {"k", "k", "k"});
    EXPECT_EQ(std::set<std::string>(same.begin(), same.end()).size(), 3u);
    // Identical interfaces are told apart by their order among themselves, which a
    // device listed before them does not change.
    const std::string other = "UM-ONE:UM-ONE MIDI 1";
    const std::string key = "ALSA:" + port;
    const std::vector<std::string> twins = {port + "~1", port + "~2"};
    EXPECT_EQ(UniqueDeviceNames({port, port}, {key, key}), twins);
    EXPECT_EQ(UniqueDeviceNames({other, port, port}, {"ALSA:" + other, key, key}),
              (std::vector<std::string>{other, twins[0], twins[1]}));
    // A name that happens to look like a suffixed one is told apart as well.
    const std::vector<std::string> lookalike = UniqueDeviceNames(
        {"abc", "abc", UniqueDeviceNames({"abc", "abc"}, {"1", "2"})[0]}, {"1", "2", "3"});
    EXPECT_EQ(std::set<std::string>(lookalike.begin(), lookalike.end()).size(), 3u);
}

} // namespace
