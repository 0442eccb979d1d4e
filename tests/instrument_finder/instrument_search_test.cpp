// The search among ports, driven against a small world of devices on a simulated clock:
// which outputs lead to which instruments, the SysEx form the synthesizer sends its patch
// for, and what echoes, stays silent or answers late.
#include "instrument_finder/found_ports.h"
#include "instrument_finder/instrument_search.h"
#include "synth/dw6000_sysex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// What comes back, on which input, how long after a message reached an output.
struct Echo {
    std::string input;
    Bytes bytes;
    int64_t delayMs;
};
using Device = std::function<std::vector<Echo>(const Bytes&)>;

// A DW-6000 that takes SysEx with the format byte 3n, n = nibble (0 for the reading that
// takes 30 whatever the channel; -1 for one that sends no patch), and answers with it,
// after delayMs.
Device Synth(const std::string& input, int nibble, int64_t delayMs = 3) {
    return [=](const Bytes& m) -> std::vector<Echo> {
        const auto format = uint8_t(0x30 | std::max(nibble, 0));
        if (m == Bytes{0xF0, 0x42, 0x40, 0xF7})
            return {{input, {0xF0, 0x42, format, 0x04, 0xF7}, delayMs}};
        const auto request = DumpRequestMessage(std::max(nibble, 0));
        if (nibble >= 0 && m == Bytes(request.begin(), request.end())) {
            Bytes dump{0xF0, 0x42, format, 0x04, 0x40};
            dump.resize(31, 0x11);
            dump.push_back(0xF7);
            return {{input, dump, delayMs + 10}};
        }
        return {};
    };
}
Device Controller(const std::string& input, int64_t delayMs = 5) {
    return [=](const Bytes& m) -> std::vector<Echo> {
        if (m != Bytes(kBcr2000IdRequest.begin(), kBcr2000IdRequest.end()))
            return {};
        const std::string text = "BCR2000 1.10";
        Bytes reply{0xF0, 0x00, 0x20, 0x32, 0x00, 0x15, 0x02};
        reply.insert(reply.end(), text.begin(), text.end());
        reply.push_back(0xF7);
        return {{input, reply, delayMs}};
    };
}
Device Thru(const std::string& input) {
    return [=](const Bytes& m) { return std::vector<Echo>{{input, m, 1}}; };
}
Device Silent() {
    return [](const Bytes&) { return std::vector<Echo>{}; };
}

class World : public InstrumentSearch::Wire {
public:
    std::map<std::string, Device> devices; // by output
    std::map<std::string, std::vector<Bytes>> sent;
    int64_t now = 0;
    std::optional<int64_t> finishedAt;

    void Send(const std::string& output, std::span<const uint8_t> message) override {
        const Bytes bytes(message.begin(), message.end());
        sent[output].push_back(bytes);
        for (Echo& echo : devices.at(output)(bytes))
            pending.push_back({now + echo.delayMs, echo.input, echo.bytes});
    }
    void StartTimer(int ms) override { timerAt = now + ms; }
    void Finished() override {
        finishedAt = now;
        timerAt.reset();
    }

    // synthChannel: the editor's, 0-15.
    SearchResult Run(SearchTiming timing = {}, int synthChannel = 0) {
        InstrumentSearch search(*this, timing);
        std::vector<std::string> outputs;
        for (const auto& device : devices)
            outputs.push_back(device.first);
        search.Start(outputs, now, synthChannel);
        while (search.Running()) {
            const auto first = std::ranges::min_element(
                pending, {}, [](const Arrival& arrival) { return arrival.ms; });
            if (first != pending.end() && (!timerAt || first->ms <= *timerAt)) {
                const Arrival arrival = *first;
                pending.erase(first);
                now = arrival.ms;
                search.Heard(arrival.input, arrival.bytes, now);
            } else {
                now = *timerAt;
                timerAt.reset();
                search.TimerDue(now);
            }
        }
        return search.Result();
    }

private:
    struct Arrival {
        int64_t ms;
        std::string input;
        Bytes bytes;
    };
    std::vector<Arrival> pending;
    std::optional<int64_t> timerAt;
};

const Bytes kIdRequests[] = {{0xF0, 0x42, 0x40, 0xF7},
                             {0xF0, 0x00, 0x20, 0x32, 0x7F, 0x15, 0x01, 0xF7}};

// Twenty outputs: the two instruments, a thru, and silent devices. Each output is sent the
// two identity requests and nothing else, but the instruments' outputs, asked once more
// alone; the search waits no more than a second for them all.
TEST(InstrumentSearch, FindsBothAmongTwentyPortsWithinASecond) {
    World world;
    for (int i = 0; i < 17; ++i)
        world.devices["Silent " + std::to_string(i)] = Silent();
    world.devices["DW Out"] = Synth("DW In", 0);
    world.devices["BCR Out"] = Controller("BCR In");
    world.devices["Thru Out"] = Thru("Thru In");
    const SearchResult result = world.Run({}, 4);

    EXPECT_EQ(result.pairing.dw6000, (std::vector<Dw6000Route>{{"DW In", "DW Out"}}));
    EXPECT_EQ(result.pairing.bcr2000,
              (std::vector<Bcr2000Route>{{"BCR In", "BCR Out", {0, "BCR2000 1.10"}}}));
    EXPECT_EQ(result.form, SysexForm::Plain);
    ASSERT_TRUE(world.finishedAt);
    const SearchTiming timing;
    EXPECT_LE(*world.finishedAt, 20 * timing.stepMs + 50);
    for (const auto& [output, messages] : world.sent) {
        SCOPED_TRACE(output);
        ASSERT_GE(messages.size(), 2u);
        EXPECT_EQ(messages[0], kIdRequests[0]);
        EXPECT_EQ(messages[1], kIdRequests[1]);
        if (output == "BCR Out")
            EXPECT_EQ(messages.size(), 3u);
        else if (output == "DW Out")
            EXPECT_EQ(messages.back(), Bytes({0xF0, 0x42, 0x30, 0x04, 0x10, 0xF7}));
        else
            EXPECT_EQ(messages.size(), 2u);
    }
}

// The patch is asked for with 30, then with 3n on the editor's channel: the form answered
// is the synthesizer's. Its channel is never taken from an answer. One that sends no patch
// keeps its route, its form not known, after every output was asked again slowly.
TEST(InstrumentSearch, TheSynthesizersFormIsTheOneItSendsItsPatchFor) {
    struct Case {
        const char* what;
        Device synth;
        int editorChannel;
        std::optional<SysexForm> form;
        std::vector<Bytes> requests; // data save requests sent, in order
    };
    const Bytes plain{0xF0, 0x42, 0x30, 0x04, 0x10, 0xF7};
    const Bytes on5{0xF0, 0x42, 0x34, 0x04, 0x10, 0xF7};
    const Case cases[] = {
        {"30 only, editor on 5", Synth("DW In", 0), 4, SysexForm::Plain, {plain}},
        {"3n only on 5, editor on 5", Synth("DW In", 4), 4, SysexForm::OnChannel, {plain, on5}},
        {"3n only on 5, editor on 1", Synth("DW In", 4), 0, std::nullopt, {plain, plain}},
        {"no patch, editor on 5", Synth("DW In", -1), 4, std::nullopt, {plain, on5, plain, on5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World world;
        world.devices["DW Out"] = c.synth;
        world.devices["Other Out"] = Silent();
        const SearchResult result = world.Run({}, c.editorChannel);
        EXPECT_EQ(result.pairing.dw6000, (std::vector<Dw6000Route>{{"DW In", "DW Out"}}));
        EXPECT_EQ(result.form, c.form);
        std::vector<Bytes> requests;
        std::ranges::copy_if(world.sent["DW Out"], std::back_inserter(requests),
                             [](const Bytes& m) { return m.size() == 6; });
        EXPECT_EQ(requests, c.requests);
    }
}

// A synthesizer slower than the short windows answers in the next output's: the route is
// not taken from there. Every output is asked again with long windows and the right one
// is found. Two synthesizers are two routes, offered, neither confirmed nor taken.
TEST(InstrumentSearch, LateRepliesAndTwoSynthesizersAreNotGuessed) {
    {
        World world;
        world.devices["A Out"] = Synth("DW In", 0, 60);
        world.devices["B Out"] = Silent();
        world.devices["C Out"] = Controller("BCR In", 45);
        const SearchResult result = world.Run();
        EXPECT_EQ(result.pairing.dw6000, (std::vector<Dw6000Route>{{"DW In", "A Out"}}));
        ASSERT_EQ(result.pairing.bcr2000.size(), 1u);
        EXPECT_EQ(result.pairing.bcr2000[0].to, "C Out");
        EXPECT_EQ(result.form, SysexForm::Plain);
    }
    {
        World world;
        world.devices["A Out"] = Synth("A In", 0);
        world.devices["B Out"] = Synth("B In", 4);
        const SearchResult result = world.Run();
        EXPECT_EQ(result.pairing.dw6000.size(), 2u);
        EXPECT_EQ(result.form, std::nullopt);
        for (const auto& entry : world.sent)
            EXPECT_EQ(entry.second.size(), 2u) << entry.first;
        EXPECT_EQ(PortsToChoose(result, {}), FoundPorts{});
        EXPECT_EQ(DescribeFound(result, {}),
                  "The DW-6000 answers on 2 routes: choose one below. No "
                  "BCR2000 answered: check that it is switched on and "
                  "connected (USB, or both MIDI cables), and set to a USB "
                  "or MIDI mode that passes SysEx.");
    }
}

TEST(InstrumentSearch, NoOutputsEndsAtOnceFindingNothing) {
    World world;
    EXPECT_FALSE(world.Run().pairing.Dw6000());
    EXPECT_EQ(world.finishedAt, 0);
}

// What was found becomes the choice of each port whose own does not work; a device the
// user chose that is there and opens stays.
TEST(FoundPorts, OnlyPortsWithoutAWorkingChoiceAreChosen) {
    SearchResult result;
    result.pairing.dw6000 = {{"DW In", "DW Out"}};
    result.pairing.bcr2000 = {{"BCR In", "BCR Out", {0, "BCR2000 1.10"}}};
    result.form = SysexForm::OnChannel;
    struct Case {
        const char* what;
        PortChoices choices;
        FoundPorts found;
    };
    const Case cases[] = {
        {"nothing chosen", {}, {{"DW In", "DW Out", "BCR In", "BCR Out"}, SysexForm::OnChannel}},
        {"all chosen by hand",
         {PortChoice{"Mine In"}, PortChoice{"Mine Out"}, PortChoice{"C In"}, PortChoice{"C Out"}},
         {}},
        {"an absent and an unconnected choice are replaced, the synthesizer's output kept with "
         "its form",
         {PortChoice{"Gone", true, Reopen::Yes}, PortChoice{"DW Out"},
          PortChoice{"C In", false, Reopen::No, true}, PortChoice{"C Out"}},
         {{"DW In", std::nullopt, "BCR In", std::nullopt}, SysexForm::OnChannel}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PortsToChoose(result, c.choices), c.found);
    }
}

// The words stay true as the ports change after the search: they name no channel, and a
// route the ports chosen now do not use, or that went absent, is said to be so.
TEST(FoundPorts, TheMessageFollowsThePortsChosenNow) {
    SearchResult result;
    result.pairing.dw6000 = {{"DW In", "DW Out"}};
    result.pairing.bcr2000 = {{"BCR In", "BCR Out", {0, "BCR2000 1.10"}}};
    result.form = SysexForm::Plain;
    const PortChoices found{PortChoice{"DW In"}, PortChoice{"DW Out"}, PortChoice{"BCR In"},
                            PortChoice{"BCR Out"}};
    PortChoices absent = found;
    for (PortChoice& choice : absent)
        choice.absent = true;
    PortChoices other = found;
    other[1].name = "Other Out";
    struct Case {
        const char* what;
        PortChoices choices;
        std::string text;
    };
    const Case cases[] = {
        {"in use", found,
         "DW-6000: from DW In, to DW Out. BCR2000 (BCR2000 1.10): from BCR In, to BCR Out."},
        {"all four absent", absent,
         "DW-6000: from DW In, to DW Out (absent now). BCR2000 (BCR2000 1.10): from BCR In, to "
         "BCR Out (absent now)."},
        {"another output chosen", other,
         "DW-6000: from DW In, to DW Out (not the ports chosen now). BCR2000 (BCR2000 1.10): "
         "from BCR In, to BCR Out."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DescribeFound(result, c.choices), c.text) << c.what;

    result.form.reset();
    EXPECT_EQ(DescribeFound(result, found),
              "DW-6000: from DW In, to DW Out, but it sent no patch: check that its MIDI enable "
              "switch is on ALL; one that takes SysEx on its own MIDI channel only needs that "
              "channel: choose a program on the DW-6000, then search again. BCR2000 (BCR2000 "
              "1.10): from BCR In, to BCR Out.");
}

} // namespace
