// The committed set-up file played into the simulated BCR2000, which knows the
// controller's language independently of the generator, and the controller it makes:
// every control under a value label sends its parameter's channel, controller and values.
#include "controller/controller_input_match.h"
#include "sim/bcr2000_sim.h"
#include "support/tree_paths.h"
#include "synth/param_rows.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

// The controls of the panel picture that carry a value label, column by column: the
// row's first BCL number and the controller number printed in each column's label name
// (0 where a column has none).
struct PanelRow {
    const char* what;
    bool buttons;
    int first;
    std::array<int, 8> controllers;
};
const PanelRow kPanel[] = {
    {"push-encoders", false, 1, {20, 21, 22, 23, 24, 25, 26, 27}},
    {"upper buttons", true, 33, {29, 30, 31, 32, 33, 34, 0, 36}},
    {"encoder row 1", false, 33, {37, 38, 0, 40, 41, 42, 43, 44}},
    {"encoder row 2", false, 41, {45, 46, 47, 48, 49, 50, 0, 52}},
    {"encoder row 3", false, 49, {53, 54, 55, 56, 57, 58, 0, 0}},
};
// Lower button row, column 8: above the "Randomise" caption; 5 to 7 above "Undo", "Redo"
// and "Compare".
constexpr int kRandomiseButton = 48;
constexpr int kUndoButton = 45;
constexpr int kRedoButton = 46;
constexpr int kCompareButton = 47;
// Lower button row, columns 1 to 4: browsing the library, back, on, keep and leave.
constexpr int kBrowseBackButton = 41;
constexpr int kBrowseOnButton = 42;
constexpr int kBrowseKeepButton = 43;
constexpr int kBrowseLeaveButton = 44;
// Encoder row 3, column 8: the travel between two patches, controller 60.
constexpr int kMorphEncoder = 56;

const ParamRow* RowOfController(int controller) {
    for (const ParamRow& row : kParamRows)
        if (row.bcrController == controller)
            return &row;
    return nullptr;
}

class ProgrammedBcr : public testing::Test {
protected:
    void SetUp() override {
        std::ifstream in(SourcePath("assets/Quorvin.SYX"), std::ios::binary);
        ASSERT_TRUE(in);
        file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // As a firmware that takes only numbers for a button's value2: the file must not
        // depend on the word "off" there.
        sim.RefuseOffAsValue2();
        replies = sim.Receive(file.data(), file.size());
        log = sim.TakeLog();
    }

    // The values a control change of the row carries, after checking its status and
    // controller.
    std::vector<int> Values(const MidiMessages& sent, const ParamRow& row) {
        std::vector<int> values;
        for (const MidiMessage& message : sent) {
            EXPECT_EQ(message, (MidiMessage{static_cast<uint8_t>(0xB0 | row.bcrChannel),
                                            static_cast<uint8_t>(row.bcrController), message[2]}))
                << row.caption;
            values.push_back(message[2]);
        }
        return values;
    }

    std::vector<uint8_t> file;
    Bcr2000Sim sim;
    MidiMessages replies;
    std::vector<std::string> log;
};

TEST_F(ProgrammedBcr, AnswersEveryLineWithNoError) {
    int lines = 0;
    for (const uint8_t byte : file)
        lines += byte == 0xF0;
    ASSERT_EQ(static_cast<int>(replies.size()), lines);
    for (int i = 0; i < lines; ++i)
        EXPECT_EQ(replies[i], (MidiMessage{0xF0, 0x00, 0x20, 0x32, 0x00, 0x15, 0x21,
                                           static_cast<uint8_t>(i >> 7),
                                           static_cast<uint8_t>(i & 0x7F), 0x00, 0xF7}))
            << log.at(static_cast<std::size_t>(i));
    EXPECT_EQ(sim.EditBuffer().name, "Quorvin DW-6000 v2");
}

TEST_F(ProgrammedBcr, EveryEncoderSendsEachValueOfItsRangeAtSlowSpeed) {
    int encoders = 0;
    for (const PanelRow& panel : kPanel) {
        if (panel.buttons)
            continue;
        for (int column = 0; column < 8; ++column) {
            if (panel.controllers[column] == 0)
                continue;
            const ParamRow* row = RowOfController(panel.controllers[column]);
            ASSERT_NE(row, nullptr) << panel.what << " column " << column + 1;
            const int encoder = panel.first + column;
            ++encoders;
            EXPECT_TRUE(sim.Turn(encoder, -1).empty()) << row->caption << " starts at 0";
            // One position at a time, up past the top and back down past 0.
            std::vector<int> up, down;
            for (int k = 0; k < 2 * 96; ++k) {
                const std::vector<int> values = Values(sim.Turn(encoder, 1), *row);
                up.insert(up.end(), values.begin(), values.end());
            }
            for (int k = 0; k < 2 * 96; ++k) {
                const std::vector<int> values = Values(sim.Turn(encoder, -1), *row);
                down.insert(down.end(), values.begin(), values.end());
            }
            std::vector<int> expectedUp, expectedDown;
            for (int v = 1; v <= row->maxValue; ++v)
                expectedUp.push_back(v);
            for (int v = row->maxValue - 1; v >= 0; --v)
                expectedDown.push_back(v);
            EXPECT_EQ(up, expectedUp) << row->caption << " on encoder " << encoder;
            EXPECT_EQ(down, expectedDown) << row->caption << " on encoder " << encoder;
        }
    }
    EXPECT_EQ(encoders, 28);
}

TEST_F(ProgrammedBcr, EveryButtonCyclesThroughEachValueFromWhereverItStands) {
    int buttons = 0;
    const PanelRow& panel = kPanel[1];
    for (int column = 0; column < 8; ++column) {
        if (panel.controllers[column] == 0)
            continue;
        const ParamRow* row = RowOfController(panel.controllers[column]);
        ASSERT_NE(row, nullptr) << "upper button " << column + 1;
        const int button = panel.first + column;
        ++buttons;
        // From each value a patch can set, max + 1 presses visit every other value once
        // and come back.
        for (int start = 0; start <= row->maxValue; ++start) {
            const MidiMessage feedback = {static_cast<uint8_t>(0xB0 | row->bcrChannel),
                                          static_cast<uint8_t>(row->bcrController),
                                          static_cast<uint8_t>(start)};
            sim.Receive(feedback.data(), feedback.size());
            std::vector<int> sent, expected;
            for (int k = 1; k <= row->maxValue + 1; ++k) {
                const std::vector<int> values = Values(sim.Press(button), *row);
                sent.insert(sent.end(), values.begin(), values.end());
                EXPECT_TRUE(sim.Release(button).empty()) << row->caption;
                expected.push_back((start + k) % (row->maxValue + 1));
            }
            EXPECT_EQ(sent, expected) << row->caption << " from " << start;
        }
    }
    EXPECT_EQ(buttons, 7);
}

// A momentary button sends on its press and on its release; the editor acts on the press
// only, so one press is one action.
TEST_F(ProgrammedBcr, MomentaryButtonsActOnThePressOnlyCompareLatchesAndFollowsTheEditor) {
    for (const auto& [button, controller, action] :
         {std::tuple{kRandomiseButton, 120, ControllerAction::Randomise},
          std::tuple{kUndoButton, 102, ControllerAction::Undo},
          std::tuple{kRedoButton, 103, ControllerAction::Redo},
          std::tuple{kBrowseBackButton, 105, ControllerAction::Browse},
          std::tuple{kBrowseOnButton, 106, ControllerAction::Browse},
          std::tuple{kBrowseKeepButton, 107, ControllerAction::Keep},
          std::tuple{kBrowseLeaveButton, 108, ControllerAction::Leave}}) {
        const uint8_t pressed = button == kRandomiseButton ? 1 : 127;
        for (int press = 0; press < 2; ++press) {
            const MidiMessages down = sim.Press(button), up = sim.Release(button);
            EXPECT_EQ(down, (MidiMessages{{0xB0, uint8_t(controller), pressed}}))
                << "button " << button;
            EXPECT_EQ(up, (MidiMessages{{0xB0, uint8_t(controller), 0}})) << "button " << button;
            if (down.size() != 1 || up.size() != 1)
                continue;
            EXPECT_EQ(MatchControllerMessage(down[0][0], down[0][1], down[0][2]).kind, action)
                << "button " << button;
            EXPECT_EQ(MatchControllerMessage(up[0][0], up[0][1], up[0][2]).kind,
                      ControllerAction::Ignore)
                << "button " << button;
        }
    }
    EXPECT_FALSE(sim.Button(kCompareButton).lit);
    EXPECT_EQ(sim.Press(kCompareButton), (MidiMessages{{0xB0, 104, 127}}));
    EXPECT_TRUE(sim.Release(kCompareButton).empty());
    EXPECT_TRUE(sim.Button(kCompareButton).lit);
    // The editor ends the comparison (an edit) and says so: the next press compares again.
    const uint8_t off[] = {0xB0, 104, 0};
    sim.Receive(off, sizeof off);
    EXPECT_FALSE(sim.Button(kCompareButton).lit);
    EXPECT_EQ(sim.Press(kCompareButton), (MidiMessages{{0xB0, 104, 127}}));
    EXPECT_EQ(sim.Press(kCompareButton), (MidiMessages{{0xB0, 104, 0}}));
}

TEST_F(ProgrammedBcr, TheTravelEncoderRunsFrom0To127AtSlowSpeed) {
    MidiMessages up, down, expectedUp, expectedDown;
    for (int k = 0; k < 2 * 96; ++k) {
        const MidiMessages sent = sim.Turn(kMorphEncoder, 1);
        up.insert(up.end(), sent.begin(), sent.end());
    }
    for (int k = 0; k < 2 * 96; ++k) {
        const MidiMessages sent = sim.Turn(kMorphEncoder, -1);
        down.insert(down.end(), sent.begin(), sent.end());
    }
    for (uint8_t v = 1; v <= 127; ++v)
        expectedUp.push_back({0xB0, 60, v});
    for (int v = 126; v >= 0; --v)
        expectedDown.push_back({0xB0, 60, static_cast<uint8_t>(v)});
    EXPECT_EQ(up, expectedUp);
    EXPECT_EQ(down, expectedDown);
}

TEST_F(ProgrammedBcr, TheRandomiseButtonSendsController120Value1AndNothingElseSends) {
    EXPECT_EQ(sim.Press(kRandomiseButton), (MidiMessages{{0xB0, 120, 1}}));
    EXPECT_EQ(sim.Release(kRandomiseButton), (MidiMessages{{0xB0, 120, 0}}));

    std::set<int> encoders = {kMorphEncoder},
                  buttons = {kRandomiseButton,  kUndoButton,     kRedoButton,
                             kCompareButton,    kBrowseBackButton, kBrowseOnButton,
                             kBrowseKeepButton, kBrowseLeaveButton};
    for (const PanelRow& panel : kPanel)
        for (int column = 0; column < 8; ++column)
            if (panel.controllers[column] != 0)
                (panel.buttons ? buttons : encoders).insert(panel.first + column);
    for (int n = 1; n <= Bcr2000Sim::kEncoderCount; ++n) {
        if (!encoders.contains(n)) {
            EXPECT_TRUE(sim.Turn(n, 50).empty() && sim.Turn(n, -50).empty()) << "encoder " << n;
        }
    }
    for (int n = 1; n <= Bcr2000Sim::kButtonCount; ++n) {
        if (!buttons.contains(n)) {
            EXPECT_TRUE(sim.Press(n).empty() && sim.Release(n).empty()) << "button " << n;
        }
    }
}

} // namespace
