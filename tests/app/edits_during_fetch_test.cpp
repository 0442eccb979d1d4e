// Edits made while a patch is fetched: whatever the order in which requests go out, the
// controller is turned and the synthesizer's answers come back, the synthesizer, the
// screen and the controller end up agreeing, each edited row on its last edit, and each
// turn reaches the synthesizer once, in the order turned.
#include "platform/loopback/loopback_midi_services.h"
#include "sim/dw6000_patch.h"
#include "synth_link_fixture.h"

#include <QPushButton>

#include <algorithm>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace {

class FetchWhileEditingTest : public SynthLinkTest {
protected:
    // The synthesizer takes every message at once, in order, and its answers wait until
    // a step hands the oldest to the editor.
    void SetUp() override {
        midi.Connect("DW Out", [this](const Bytes& bytes) {
            if (bytes.size() == 8 && bytes[4] == 0x41)
                changed.push_back(bytes[5]);
            for (const Bytes& reply : synth.Receive(bytes.data(), bytes.size()))
                answers.push_back(reply);
        });
        // The controller's rings show the last value each control sent or received.
        midi.Connect("BCR Out", [this](const Bytes& bytes) {
            if (bytes.size() == 3 && (bytes[0] & 0xF0) == 0xB0)
                rings[bytes[1]] = bytes[2];
        });
        OpenOn();
        AnswerAll();
    }

    void Request() { window->bGetPatch->click(); }

    void Answer() {
        const Bytes answer = answers.front();
        answers.pop_front();
        FromSynth(answer);
    }

    void AnswerAll() {
        while (!answers.empty())
            Answer();
    }

    int SynthValue(int row) const {
        const Dw6000Field& field = Dw6000Fields()[std::size_t(row)];
        return field.Code(synth.EditBuffer()[std::size_t(field.byte)]);
    }

    // A turn of the row's control to a value the synthesizer does not hold.
    void Turn(int row) {
        const ParamRow& param = kParamRows[std::size_t(row)];
        const int value = (SynthValue(row) + 1) % (param.maxValue + 1);
        const auto controller = uint8_t(param.bcrController);
        rings[controller] = value;
        lastEdit[row] = value;
        midi.Inject("BCR In", {uint8_t(0xB0 | param.bcrChannel), controller, uint8_t(value)});
        midi.WaitDelivered("BCR In");
        Settle();
    }

    std::vector<int> changed; // the byte of each parameter change, in the order it came
    std::deque<Bytes> answers;
    std::map<int, int> rings;    // by controller number
    std::map<int, int> lastEdit; // by row
};

// Every order of two requests, two answers and two turns in which no answer comes
// before its request. The turns take VCF Cutoff and then Bend Osc, which shares its
// patch byte with Assign Mode.
std::vector<std::string> Orders() {
    std::string steps = "AARRTT";
    std::sort(steps.begin(), steps.end());
    std::vector<std::string> orders;
    do {
        int asked = 0;
        bool answeredFirst = false;
        for (char step : steps) {
            asked += step == 'R' ? 1 : step == 'A' ? -1 : 0;
            answeredFirst = answeredFirst || asked < 0;
        }
        if (!answeredFirst)
            orders.push_back(steps);
    } while (std::next_permutation(steps.begin(), steps.end()));
    return orders;
}

TEST_F(FetchWhileEditingTest, SynthesizerScreenAndControllerAgreeOnTheLastEdit) {
    const std::vector<std::string> orders = Orders();
    ASSERT_EQ(orders.size(), 30u);
    for (const std::string& order : orders) {
        SCOPED_TRACE(order);
        lastEdit.clear();
        changed.clear();
        const int turned[] = {6, 1};
        int turns = 0;
        for (char step : order) {
            if (step == 'R')
                Request();
            else if (step == 'A')
                Answer();
            else
                Turn(turned[turns++]);
        }
        // The patch's messages to the controller are spaced: all gone first.
        ASSERT_TRUE(ControllerGot(0));
        EXPECT_EQ(changed, (std::vector<int>{kParamRows[6].dumpIndex, kParamRows[1].dumpIndex}));
        for (int row = 0; row < kParamCount; ++row) {
            SCOPED_TRACE(testing::Message() << "row " << row);
            const ParamRow& param = kParamRows[std::size_t(row)];
            const int shown = window->params[row].value >> param.shift;
            EXPECT_EQ(shown, SynthValue(row));
            EXPECT_EQ(shown, rings[param.bcrController]);
            if (lastEdit.count(row) != 0) {
                EXPECT_EQ(shown, lastEdit[row]);
            }
        }
    }
    EXPECT_TRUE(dialogs.shown.empty());
}

} // namespace
