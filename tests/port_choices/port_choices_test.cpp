// The port choices' model: the rows a list shows, the choice a remembered name restores,
// a row chosen with its partner's question, a refill after the devices changed, and what
// comes of opening a port.
#include "port_choices/port_choices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;
// The table and plans index ports in this order: 0 synth input, 1 synth output, 2 control input, 3
// control output.
constexpr auto kIn = PortId::SynthIn, kOut = PortId::SynthOut, kCtrlIn = PortId::CtrlIn,
               kCtrlOut = PortId::CtrlOut;

// Copies the given choices, by default all empty, and sets the one port's entry; nesting calls
// sets several ports.
PortChoices With(PortId port, PortChoice choice, PortChoices choices = {}) {
    choices[static_cast<std::size_t>(port)] = std::move(choice);
    return choices;
}

TEST(PortChoices, TheTableTiesEachPortToItsPartnerKeyAndQuestion) {
    // Each table entry must be the one Describe returns for its id, its partner's partner must be
    // itself, and partners must share a direction.
    for (const PortDescription& port : kPortTable) {
        EXPECT_EQ(&Describe(port.id), &port);
        EXPECT_EQ(Describe(port.partner).partner, port.id);
        EXPECT_EQ(Describe(port.partner).input, port.input);
    }
    EXPECT_EQ(Describe(kCtrlIn).question, "The Midi input has this device.\nReset the Midi Input?");
    EXPECT_EQ(Describe(kCtrlOut).question,
              "The Midi output has this device.\nReset the Midi Output?");
    EXPECT_EQ(Describe(kOut).button, PortButton::GetPatch);
    EXPECT_EQ(Describe(kCtrlOut).button, PortButton::LoadBcr);
    EXPECT_FALSE(Describe(kCtrlIn).asksForPatch);
}

TEST(PortChoices, RowsAreTheDevicesThenTheAbsentChoiceThenNone) {
    struct Case {
        const char* what;
        PortChoice choice;
        std::vector<PortRow> rows;
        int chosen, highlighted;
    };
    const Names devices{"A", "B"};
    // Rows list the devices in order, then a choice marked absent as its own row, then None. With
    // nothing chosen the chosen row is -1 and None is highlighted; an absent choice whose name is
    // still listed drops its plain row, so A moves behind B.
    const Case cases[] = {
        {"none chosen", {}, {{"A"}, {"B"}, {"None"}}, -1, 2},
        {"a device", {"B"}, {{"A"}, {"B"}, {"None"}}, 1, 1},
        {"absent", {"C", true}, {{"A"}, {"B"}, {"C", true}, {"None"}}, 2, 2},
        {"seen gone before the listing followed",
         {"A", true},
         {{"B"}, {"A", true}, {"None"}},
         1,
         1},
        {"there but not connected",
         {"B", false, Reopen::Quietly, true},
         {{"A"}, {"B", false, true}, {"None"}},
         1,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<PortRow> rows = RowsFor(devices, c.choice);
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(ChosenRow(rows, c.choice), c.chosen);
        EXPECT_EQ(HighlightedRow(rows, c.choice), c.highlighted);
    }
    // A device called "None" is highlighted for no choice: it is taken for the row.
    EXPECT_EQ(HighlightedRow(RowsFor({"None", "Real"}, {}), {}), 0);
}

TEST(PortChoices, ARememberedNameRestoresTheFirstDeviceOfThatNameIgnoringCase) {
    struct Case {
        const char* remembered;
        PortChoice choice;
    };
    const Names devices{"Twin", "twin", "None", "Pads"};
    // Twin and twin both match TWIN, and the first wins. A remembered none or empty name gives no
    // choice, even with a device named None. An unknown name is kept as absent with Reopen::Yes,
    // so it opens once it comes back.
    const Case cases[] = {
        {"TWIN", {"Twin"}},
        {"pads", {"Pads"}},
        {"none", {}},
        {"", {}},
        {"Gone", {"Gone", true, Reopen::Yes}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.remembered);
        EXPECT_EQ(RestoredChoice(c.remembered, devices), c.choice);
    }
    EXPECT_EQ(RestoredChoice("NONE", {"A"}), PortChoice{});
}

TEST(PortChoices, AChoiceAsksOnlyWhenThePartnerHoldsThatVeryName) {
    struct Case {
        const char* what;
        PortId port;
        const char* row;
        PortChoices choices;
        bool asks;
        PortChoice choice;
    };
    // A question comes only when the same-direction partner holds exactly that name, with case
    // counted and even if that choice is absent; resetPartner is set together with the question.
    // Choosing None gives an empty choice, and choosing the port's own open name again asks
    // nothing.
    const Case cases[] = {
        {"a free device", kIn, "A", {}, false, {"A"}},
        {"None", kIn, "None", With(kCtrlIn, {"None"}), false, {}},
        {"held by the partner", kCtrlIn, "A", With(kIn, {"A"}), true, {"A"}},
        {"held by the partner, absent", kOut, "A", With(kCtrlOut, {"A", true}), true, {"A"}},
        {"a name differing only in case", kCtrlIn, "a", With(kIn, {"A"}), false, {"a"}},
        {"held by the other direction", kCtrlIn, "A", With(kOut, {"A"}), false, {"A"}},
        {"the open row again", kIn, "A", With(kIn, {"A"}), false, {"A"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ChoicePlan plan = PlanChoice(c.port, c.row, c.choices);
        EXPECT_EQ(plan.question.has_value(), c.asks);
        // value_or turns a missing question into empty text, so each case also checks the
        // question's wording.
        EXPECT_EQ(plan.question.value_or(""), c.asks ? Describe(c.port).question : "");
        EXPECT_EQ(plan.resetPartner, c.asks);
        EXPECT_EQ(plan.choice, c.choice);
    }
}

// Each port's step when the devices change, one port at a time; the other three have
// nothing chosen.
TEST(PortChoices, ARefillKeepsEachChoiceClosingWhatWentAndOpeningWhatCameBack) {
    struct Case {
        const char* what;
        PortChoice was;
        PortState state;
        Names devices;
        PortChoice choice;
        bool close, open;
    };
    // A gone device becomes absent with Reopen::Yes and is closed; one already listed again is
    // closed and opened at once. A name remembered in other case takes the listed spelling once
    // back. A refused choice with Reopen::Quietly is tried again, or turns absent without its
    // refused mark once gone, while one with Reopen::No is never retried.
    const Case cases[] = {
        {"open and still there", {"A"}, {true, false}, {"B", "A"}, {"A"}, false, false},
        {"gone", {"A"}, {true, true}, {"B"}, {"A", true, Reopen::Yes}, true, false},
        {"gone and back before the notice",
         {"A"},
         {true, true},
         {"A"},
         {"A", false, Reopen::Yes},
         true,
         true},
        {"absent, back",
         {"A", true, Reopen::Yes},
         {},
         {"A"},
         {"A", false, Reopen::Yes},
         false,
         true},
        {"absent, still gone",
         {"A", true, Reopen::Yes},
         {},
         {"B"},
         {"A", true, Reopen::Yes},
         false,
         false},
        {"remembered in another case, back",
         {"a", true, Reopen::Yes},
         {},
         {"A"},
         {"A", false, Reopen::Yes},
         false,
         true},
        {"refused before, tried again",
         {"A", false, Reopen::Quietly, true},
         {},
         {"A"},
         {"A", false, Reopen::Quietly, true},
         false,
         true},
        {"refused before, gone: absent",
         {"A", false, Reopen::Quietly, true},
         {},
         {"B"},
         {"A", true, Reopen::Quietly},
         false,
         false},
        {"refused when chosen: not retried",
         {"A", false, Reopen::No, true},
         {},
         {"A"},
         {"A", false, Reopen::No, true},
         false,
         false},
        {"none chosen", {}, {}, {"A"}, {}, false, false},
    };
    // Every case runs for every port; the case's devices go to the list of that port's direction,
    // and the other list holds only Other, so it cannot match.
    for (const PortDescription& port : kPortTable)
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << port.key << ": " << c.what);
            const auto i = static_cast<std::size_t>(port.id);
            PortStates states{};
            states[i] = c.state;
            const RefillPlan plan =
                PlanRefill(With(port.id, c.was), states, port.input ? c.devices : Names{"Other"},
                           port.input ? Names{"Other"} : c.devices);
            EXPECT_EQ(plan[i].choice, c.choice);
            // The rows in each port's plan must be the rows the new choice gives.
            EXPECT_EQ(plan[i].rows, RowsFor(c.devices, c.choice));
            EXPECT_EQ(plan[i].close, c.close);
            EXPECT_EQ(plan[i].open, c.open);
        }
}

// A device both sides hold, as a start-up question answered No leaves it, stays with the
// side that has it open; when neither has, the synthesizer's side, restored first, gets it.
TEST(PortChoices, ARefillLeavesADeviceThePartnerHoldsOpen) {
    const PortChoice waiting{"A", true, Reopen::Yes};
    PortStates states{};
    states[static_cast<std::size_t>(kCtrlIn)].open = true;
    // The control input has A open, so the synth input waiting for A only loses its absent mark
    // and is not opened.
    RefillPlan plan = PlanRefill(With(kIn, waiting, With(kCtrlIn, {"A"})), states, {"A"}, {});
    EXPECT_FALSE(plan[0].open);
    EXPECT_EQ(plan[0].choice, (PortChoice{"A", false, Reopen::Yes}));

    // With neither side open, A goes to the synth input at index 0 and not to the control input at
    // index 2; the outputs, at 1 and 3, behave the same way.
    plan = PlanRefill(With(kIn, waiting, With(kCtrlIn, {"A"})), {}, {"A"}, {});
    EXPECT_TRUE(plan[0].open);
    EXPECT_FALSE(plan[2].open);
    plan = PlanRefill(With(kOut, waiting, With(kCtrlOut, waiting)), {}, {}, {"A"});
    EXPECT_TRUE(plan[1].open);
    EXPECT_FALSE(plan[3].open);
}

TEST(PortChoices, AfterOpeningAVanishedDeviceWaitsWithoutAWordAndARefusalIsSaidOnce) {
    struct Case {
        const char* what;
        Reopen before;
        OpenResult result;
        PortChoice choice;
        bool sayError;
    };
    // Opening clears any Reopen mode. A refusal sets the refused mark and turns Reopen::Yes into
    // Quietly, and it is said only if the port was not already Quietly, so a second refusal stays
    // silent. A vanished device turns absent with Reopen::Yes and nothing is said.
    const Case cases[] = {
        {"chosen, opened", Reopen::No, OpenResult::Opened, {"A"}, false},
        {"back, opened", Reopen::Quietly, OpenResult::Opened, {"A"}, false},
        {"chosen, refused", Reopen::No, OpenResult::Refused, {"A", false, Reopen::No, true}, true},
        {"back, refused",
         Reopen::Yes,
         OpenResult::Refused,
         {"A", false, Reopen::Quietly, true},
         true},
        {"refused again",
         Reopen::Quietly,
         OpenResult::Refused,
         {"A", false, Reopen::Quietly, true},
         false},
        {"chosen, vanished", Reopen::No, OpenResult::Vanished, {"A", true, Reopen::Yes}, false},
        {"back, vanished again",
         Reopen::Yes,
         OpenResult::Vanished,
         {"A", true, Reopen::Yes},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const OpenOutcome outcome = AfterOpen({"A", false, c.before}, c.result);
        EXPECT_EQ(outcome.choice, c.choice);
        EXPECT_EQ(outcome.sayError, c.sayError);
    }
}

TEST(PortChoices, TheEditPageNeedsFourDevicesChosenAndThere) {
    // The four ports hold four present choices; emptying one or marking it absent fails the check.
    const PortChoices all{{{"A"}, {"B"}, {"C"}, {"D"}}};
    EXPECT_TRUE(AllChosenAndPresent(all));
    EXPECT_FALSE(AllChosenAndPresent(With(kCtrlOut, {}, all)));
    EXPECT_FALSE(AllChosenAndPresent(With(kCtrlIn, {"C", true, Reopen::Yes}, all)));
    // Chosen and there but closed, as a refused start-up question leaves it, still counts;
    // a port that failed to open does not.
    EXPECT_TRUE(AllChosenAndPresent(With(kCtrlIn, {"A"}, all)));
    // Carrying the refused mark fails the check even though the name is present.
    EXPECT_FALSE(AllChosenAndPresent(With(kOut, {"B", false, Reopen::No, true}, all)));
}

} // namespace
