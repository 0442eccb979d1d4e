// The shipped set-up file, and why it is the way it is.
//
// What the editor needs from the controller: every control under a value label of the
// panel picture sends its row's channel and controller number with values 0..maxValue,
// every value reachable; the button above the "Randomise" caption sends controller 120
// with value 1, the three beside it undo, redo and compare, the four left of those browse
// the library, and the last encoder of the bottom row travels between two patches; nothing
// else sends anything. What the user needs: ranges of four values as easy to set as ranges
// of sixty-four, and presets stored on the controller left alone.
#include "controller/setup_file_generator.h"

#include "controller/bcl_message.h"
#include "controller/controller_input_match.h"
#include "controller/layout_memory.h"
#include "synth/param_rows.h"

#include <algorithm>
#include <string_view>

namespace {

struct BcrControl {
    bool button;
    int number; // as BCL counts: $encoder 1-56, $button 1-64; 0 for none
};

// The control under a row's value label. Along each row of controls on the panel the
// controller numbers rise by one a column, so a row of controls is its first BCL number
// plus the controller number's offset: the push-encoders ($encoder 1-8) send 20-27, the
// upper button row ($button 33-40) 29-36, and the three encoder rows ($encoder 33-56)
// 37-60. The value label's name says whether it sits over an encoder or a button.
constexpr BcrControl ControlOfRow(const ParamRow& row) {
    const int cc = row.bcrController;
    if (std::string_view(row.label).starts_with("lBut"))
        return {true, cc >= 29 && cc <= 36 ? cc + 4 : 0};
    if (cc >= 20 && cc <= 27)
        return {false, cc - 19};
    return {false, cc >= 37 && cc <= 60 ? cc - 4 : 0};
}

constexpr bool EveryRowHasAControl() {
    for (const ParamRow& row : kParamRows)
        if (ControlOfRow(row).number == 0)
            return false;
    return true;
}
static_assert(EveryRowHasAControl(), "a parameter row lies outside the panel's controls");

// Lower button row, column 8: the button just above the "Randomise" caption; columns 5
// to 7 above "Undo", "Redo" and "Compare".
constexpr int kRandomiseButton = 48;
constexpr int kUndoButton = 45;
constexpr int kRedoButton = 46;
constexpr int kCompareButton = 47;

// Lower button row, columns 1 to 4, the free buttons left of "Undo": browsing the library
// from the controller, back and on through the list as the "Lib" page shows it, then keep
// the patch browsed to or leave back to the patch from before. Buttons rather than the free
// encoder 55: one press is one patch, every time, where an absolute encoder stops sending at
// either end of its range and a turn gives as many steps as the turning speed makes; and a
// button sends the same value whatever the editor last sent it, so nothing has to be put
// back between steps. Leave is a button of its own, since a user stepping through sounds
// expects to come back to the edit with one press; anything else that changes the patch
// ends browsing too: an edit starts from the patch browsed to, an undo or Compare goes back
// to the patch from before.
constexpr int kBrowseBackButton = 41;
constexpr int kBrowseOnButton = 42;
constexpr int kBrowseKeepButton = 43;
constexpr int kBrowseLeaveButton = 44;

// Encoder row 3, column 8: the bottom right corner, under no value label (the row's
// controllers 59 and 60 are unused), apart from the parameters it moves together. It
// sends the controller its place in the panel's numbering gives it.
constexpr int kMorphEncoder = 56;
static_assert(kMorphController == kMorphEncoder + 4);

// The controller counts 96 positions a turn, and at each of its four turning speeds moves
// the value by positions × that speed's resolution / 96. At the slowest speed a range is
// to take about a quarter of a turn (24 positions), so 0-3 moves a step every 8 positions
// and never needs a whole turn; but never more than one step a position (at most 96), or
// slow turning would skip values, so 0-31 and 0-63 take a third and two thirds of a turn.
// Each faster speed doubles the one below it: a quick spin crosses a range in an eighth
// of the positions a slow turn needs. A range of thirteen values or fewer (waveforms,
// interval, detune, bend) is crossed within a turn even so, and a value skipped there is
// a sound never heard: its resolutions stop at 96, one step a position at every speed.
constexpr int kFewValues = 13;
constexpr int kOneStepAPosition = 96;

std::string Resolutions(int maxValue) {
    const int slow = std::min(kOneStepAPosition, 4 * maxValue);
    std::string text;
    for (int speed = 0, resolution = slow; speed < 4; ++speed, resolution *= 2) {
        const bool few = maxValue + 1 <= kFewValues;
        text += (speed > 0 ? " " : "") +
                std::to_string(few ? std::min(resolution, kOneStepAPosition) : resolution);
    }
    return text;
}

std::string Channel(const ParamRow& row) {
    return std::to_string(row.bcrChannel + 1); // BCL counts channels from 1
}

void AddEncoder(std::vector<std::string>& lines, int number, const std::string& channel,
                int controller, int maxValue) {
    lines.push_back("$encoder " + std::to_string(number));
    // Absolute: the controller keeps the value, so the editor's feedback after a patch
    // arrives sets where the next turn starts from.
    lines.push_back("  .easypar CC " + channel + " " + std::to_string(controller) + " 0 " +
                    std::to_string(maxValue) + " absolute");
    lines.push_back("  .showvalue on");
    // Only the push-encoders have the full set of ring modes; one dot works on every row.
    lines.push_back("  .mode 1dot");
    lines.push_back("  .resolution " + Resolutions(maxValue));
    lines.push_back("  .default 0");
}

void AddButton(std::vector<std::string>& lines, const ParamRow& row, int number) {
    lines.push_back("$button " + std::to_string(number));
    const std::string cc =
        "  .easypar CC " + Channel(row) + " " + std::to_string(row.bcrController) + " ";
    if (row.maxValue == 1) {
        // On and off: the button latches, lit while the value is 1.
        lines.push_back(cc + "1 0 toggleon");
        lines.push_back("  .showvalue on");
        lines.push_back("  .default 0");
        return;
    }
    // Three or more values on one button: each press adds one, and past value1 the
    // controller wraps back to value2, so 0, 1, ..., max, 0, ... and every value is reached
    // from every other. value1 must be the higher of the two, or the button sticks. The
    // default is where the first press starts from: at max, the first press sends 0.
    lines.push_back(cc + std::to_string(row.maxValue) + " 0 increment 1");
    lines.push_back("  .showvalue on");
    lines.push_back("  .default " + std::to_string(row.maxValue));
}

} // namespace

std::vector<std::string> SetupFileLines() {
    std::vector<std::string> lines = {
        "$rev R1",
        "$preset",
        // The name carries the layout's version: the editor replaces an older one.
        "  .name '" + LayoutName() + "'",
        // A snapshot would send every control's value when the preset is chosen and
        // overwrite the synthesizer's patch with the controller's old values: the editor
        // alone sends values to the synthesizer.
        "  .snapshot off",
        "  .request off",
        // Only the first group of push-encoders has labels on the panel; with one group
        // the group buttons cannot switch the top row to unprogrammed controls.
        "  .egroups 1",
        // STORE, LEARN, EDIT and EXIT keep their panel functions, so the user can store
        // this preset with the controller's own STORE key.
        "  .fkeys on",
        "  .lock off",
        // Clears the edit buffer, so controls of a preset loaded before send nothing
        // the editor would take for a parameter.
        "  .init",
    };
    // Row order, so the file reads like the parameter table.
    for (const ParamRow& row : kParamRows) {
        const BcrControl control = ControlOfRow(row);
        if (control.button)
            AddButton(lines, row, control.number);
        else
            AddEncoder(lines, control.number, Channel(row), row.bcrController, row.maxValue);
    }
    // Momentary, value 1 on the press and 0 on release, which the editor ignores: one
    // press, one new patch. A number on release rather than the word "off" some
    // descriptions allow there, since every preset file known to work on real units
    // writes a number. The value means nothing to the user, so the display does not show
    // it.
    lines.push_back("$button " + std::to_string(kRandomiseButton));
    lines.push_back("  .easypar CC 1 " + std::to_string(kRandomiseController) + " " +
                    std::to_string(kRandomiseValue) + " " + std::to_string(kButtonReleaseValue) +
                    " toggleoff");
    lines.push_back("  .showvalue off");
    // Undo, redo and the browse's four: momentary like "Randomise", one step a press.
    for (const auto& [button, controller] :
         {std::pair{kUndoButton, kUndoController}, std::pair{kRedoButton, kRedoController},
          std::pair{kBrowseBackButton, kBrowsePreviousController},
          std::pair{kBrowseOnButton, kBrowseNextController},
          std::pair{kBrowseKeepButton, kBrowseKeepController},
          std::pair{kBrowseLeaveButton, kBrowseLeaveController}}) {
        lines.push_back("$button " + std::to_string(button));
        lines.push_back("  .easypar CC 1 " + std::to_string(controller) + " " +
                        std::to_string(kButtonOnValue) + " " + std::to_string(kButtonReleaseValue) +
                        " toggleoff");
        lines.push_back("  .showvalue off");
    }
    // Compare latches, lit while comparing; the editor sends it its state whenever the
    // comparison ends otherwise, so the next press always asks for the other state.
    lines.push_back("$button " + std::to_string(kCompareButton));
    lines.push_back("  .easypar CC 1 " + std::to_string(kCompareController) + " " +
                    std::to_string(kButtonOnValue) + " 0 toggleon");
    lines.push_back("  .showvalue off");
    lines.push_back("  .default 0");
    // The travel starts at the edit, at 0.
    AddEncoder(lines, kMorphEncoder, "1", kMorphController, 127);
    // No $store: the editor puts one before "$end" for the memory the user chose. Sent by
    // any other program the file fills the controller's edit buffer only and overwrites
    // none of the presets the user has stored; the STORE key keeps it.
    lines.push_back("$end");
    return lines;
}

std::vector<uint8_t> SetupFileBytes() {
    return BclFile(SetupFileLines());
}
