/*
 * Checks MatchControllerMessage, which turns a status byte and two data bytes into a
 * ControllerAction. A control change on a row's own channel and controller sets that row to data2
 * exactly as it came. Controllers 60, 102 to 108 and 120 give fixed actions on any channel, and
 * only with the values the cases list. The second test builds each row's control change from the
 * row's own bcrChannel and bcrController, so the matcher must agree with kParamRows row by row.
 */
#include "controller/controller_input_match.h"
#include "synth/param_rows.h"

#include <gtest/gtest.h>

namespace {

using Action = ControllerAction;

// Each expected Action is written as kind, row, value. A row of -1 marks actions tied to no row,
// and an empty {} is a default ControllerAction, expected for every message that must match
// nothing.
TEST(MatchControllerMessage,
     ControlChangesOfTheTableSetTheirRowRandomiseOn120Value1HistoryOn102To104TravelOn60BrowseOn105To108) {
    struct Case {
        const char* what;
        uint8_t status, data1, data2;
        Action action;
    };
    // The low nibble of the status is the channel: 0xB0 is channel 1, 0xB1 channel 2 and 0xBF
    // channel 16. Compare maps 127 to 1 and 0 to 0, but 64 to nothing; browse sends -1 for
    // controller 105 and +1 for 106.
    const Case cases[] = {
        {"channel 1, controller 40", 0xB0, 40, 17, {Action::SetParam, 2, 17}},
        {"VCF Cutoff at its top", 0xB0, 37, 63, {Action::SetParam, 6, 63}},
        {"a shared byte's second row", 0xB0, 44, 0, {Action::SetParam, 1, 0}},
        {"past maxValue, passed on as it came", 0xB0, 36, 127, {Action::SetParam, 0, 127}},
        {"the same controller on channel 2", 0xB1, 40, 17, {}},
        {"a controller no row uses", 0xB0, 39, 5, {}},
        {"controller 120 value 1", 0xB0, 120, 1, {Action::Randomise}},
        {"controller 120 value 1 on channel 16", 0xBF, 120, 1, {Action::Randomise}},
        {"controller 120 value 0", 0xB0, 120, 0, {}},
        {"controller 120 value 2", 0xB0, 120, 2, {}},
        {"undo pressed", 0xB0, 102, 127, {Action::Undo}},
        {"undo pressed on channel 16", 0xBF, 102, 127, {Action::Undo}},
        {"undo released", 0xB0, 102, 0, {}},
        {"redo pressed", 0xB0, 103, 127, {Action::Redo}},
        {"redo with another value", 0xB0, 103, 1, {}},
        {"compare latched on", 0xB0, 104, 127, {Action::Compare, -1, 1}},
        {"compare latched off", 0xB0, 104, 0, {Action::Compare, -1, 0}},
        {"compare with another value", 0xB0, 104, 64, {}},
        {"browse back pressed", 0xB0, 105, 127, {Action::Browse, -1, -1}},
        {"browse on pressed on channel 16", 0xBF, 106, 127, {Action::Browse, -1, 1}},
        {"browse on with another value", 0xB0, 106, 1, {}},
        {"keep pressed", 0xB0, 107, 127, {Action::Keep}},
        {"keep released", 0xB0, 107, 0, {}},
        {"leave pressed", 0xB0, 108, 127, {Action::Leave}},
        {"a neighbour of the browse's controllers", 0xB0, 109, 127, {}},
        {"the travel's encoder at its end", 0xB0, 60, 127, {Action::Morph, -1, 127}},
        {"the travel's encoder on channel 16", 0xBF, 60, 0, {Action::Morph, -1, 0}},
        {"undo's controller as a note", 0x90, 102, 127, {}},
        {"note on", 0x90, 40, 100, {}},
        {"note off", 0x80, 40, 0, {}},
        {"program change", 0xC0, 40, 0, {}},
        {"pitch bend", 0xE0, 40, 17, {}},
        {"poly aftertouch", 0xA0, 120, 1, {}},
        {"a SysEx reply", 0xF0, 0x00, 0x20, {}},
        {"active sensing", 0xFE, 0, 0, {}},
    };
    // The message after the check names the failing case, since the cases share one loop.
    for (const Case& c : cases)
        EXPECT_EQ(MatchControllerMessage(c.status, c.data1, c.data2), c.action) << c.what;
}

// This can only pass if no two rows share both channel and controller, because the matcher returns
// a single row for each pair.
TEST(MatchControllerMessage, EveryRowIsFoundByItsOwnControl) {
    for (int row = 0; row < kParamCount; ++row) {
        const ParamRow& r = kParamRows[row];
        // OR-ing the channel into 0xB0 gives the row's control-change status; for example,
        // bcrChannel 0 gives 0xB0.
        EXPECT_EQ(MatchControllerMessage(static_cast<uint8_t>(0xB0 | r.bcrChannel),
                                         static_cast<uint8_t>(r.bcrController), 1),
                  (Action{Action::SetParam, row, 1}))
            << r.caption;
    }
}

} // namespace
