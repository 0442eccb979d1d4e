// The editor's layout kept in a memory of the simulated BCR2000, over JACK: the first
// send stores it and it survives a power cycle; a preset chosen with PRESET > gives way
// to the layout before a send; an older editor's layout is replaced. Each time the
// controller, busy for a while after it loaded a preset, ends showing the patch.
#include "controller/bcl_message.h"
#include "controller/layout_memory.h"
#include "controller/setup_file_generator.h"
#include "e2e/setup_send.h"
#include "e2e/sim_editor_fixture.h"
#include "e2e/sim_readings.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

class LayoutMemoryOverJack : public SimEditorTest {
protected:
    LayoutMemoryOverJack() : SimEditorTest("qvmem") {}

    // The simulator with options, the editor remembering memory for the layout, shown
    // with the shipped set-up file beside it, its patch shown on the controller.
    void Start(const std::vector<std::string>& options, int memory) {
        ASSERT_NO_FATAL_FAILURE(StartSim(options));
        std::string ini =
            DevicesIni(ports.synthOut, ports.synthIn, ports.controllerOut, ports.controllerIn) +
            "SynthChannelSource=chosen\n";
        const std::string remembered = "LayoutMemory=32";
        ini.replace(ini.find(remembered), remembered.size(),
                    "LayoutMemory=" + std::to_string(memory));
        editor.WriteIni(ini);
        ASSERT_TRUE(
            QFile::copy(QString::fromStdString(kSetupFile), editor.Folder() + "/Quorvin.SYX"));
        ASSERT_NO_FATAL_FAILURE(Show());
        AwaitStartUp(*sim);
    }

    // A file the simulator starts programmed from: the layout named name, stored in memory.
    std::string StoredLayout(const std::string& layoutName, int memory) {
        std::vector<std::string> lines = SetupFileLines();
        std::replace(lines.begin(), lines.end(), "  .name '" + LayoutName() + "'",
                     "  .name '" + layoutName + "'");
        lines.insert(lines.end() - 1, "$store " + std::to_string(memory));
        const std::vector<uint8_t> bytes = BclFile(lines);
        const std::string path = (editor.Folder() + "/stored.syx").toStdString();
        QFile file(QString::fromStdString(path));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
        return path;
    }

    // The simulator's line that says which memory holds what ("presets").
    std::string Memory(int memory) {
        sim->WriteLine("presets");
        const auto lines = sim->ReadUntil("BCR2000: memory " + std::to_string(memory) + " ");
        return lines ? lines->back() : "";
    }

    // The controller shows the synthesizer's patch, from the preset loaded from memory.
    void ExpectShowingThePatchFrom(int memory) {
        const std::optional<Dw6000Patch> patch = SynthEditBuffer(*sim);
        ASSERT_TRUE(patch);
        EXPECT_TRUE(WaitUntil(
            "the controller to show the patch", [&] { return ControllerShows(*sim, *patch); }, 5s,
            200ms))
            << shown->Output();
        sim->WriteLine("show bcr");
        const auto first = sim->ReadUntil("BCR2000: preset ");
        ASSERT_TRUE(first);
        EXPECT_EQ(first->back(), "BCR2000: preset \"" + LayoutName() + "\" from memory " +
                                     std::to_string(memory) + ", fkeys on, lock off");
    }

    // Lines until one starts with prefix; whether it came.
    bool Saw(const std::string& prefix) {
        const auto lines =
            LinesUntil(*sim, [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
        return !lines.empty() && lines.back().rfind(prefix, 0) == 0;
    }
};

TEST_F(LayoutMemoryOverJack, TheFirstSendStoresTheLayoutWhichComesBackAfterAPowerCycle) {
    ASSERT_NO_FATAL_FAILURE(Start({}, 32));
    ASSERT_TRUE(shown->Click(818, 62));  // the "Midi" tab
    ASSERT_TRUE(shown->Click(823, 551)); // "Send Sysex to  BCR"
    ASSERT_TRUE(Saw("BCR2000: BCL 237 \"$end\"")) << shown->Output();
    EXPECT_TRUE(shown->Shows("Quorvin"));
    ASSERT_NO_FATAL_FAILURE(ExpectShowingThePatchFrom(32));
    EXPECT_EQ(Memory(32), "BCR2000: memory 32 \"" + LayoutName() + "\" (loaded)");

    // Preset 1 comes at power-on; the editor sees the controller's ports come back.
    sim->WriteLine("power");
    ASSERT_TRUE(Saw("BCR2000: switched on: preset 1 "));
    ASSERT_TRUE(Saw("BCR2000: select preset 31: preset 32 ")) << shown->Output();
    ASSERT_NO_FATAL_FAILURE(ExpectShowingThePatchFrom(32));
    EXPECT_EQ(shown->Terminate(), 0);
    EXPECT_EQ(shown->Output(), "");
}

TEST_F(LayoutMemoryOverJack, APresetChosenOnThePanelGivesWayToTheLayoutBeforeASend) {
    ASSERT_NO_FATAL_FAILURE(Start({"--bcr-setup", StoredLayout(LayoutName(), 5)}, 5));
    // The check at start, answered before the synthesizer's patch came, found the layout
    // playing.
    sim->WriteLine("click 64"); // PRESET >
    ASSERT_TRUE(Saw("BCR2000: preset 6 "));
    ASSERT_TRUE(shown->Click(818, 62));
    ASSERT_TRUE(shown->Click(823, 551));
    std::vector<std::string> lines = LinesUntil(*sim, [](const std::string& line) {
        return line.rfind("BCR2000: select preset 4: preset 5 ", 0) == 0;
    });
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind("BCR2000: select preset 4", 0), 0u) << shown->Output();
    ASSERT_NO_FATAL_FAILURE(ExpectShowingThePatchFrom(5));
    // Selected, not sent again.
    lines = LinesSoFar(*sim);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.rfind("BCR2000: BCL ", 0) == 0; }),
              0);
    EXPECT_EQ(shown->Terminate(), 0);
}

TEST_F(LayoutMemoryOverJack, AnOlderEditorsLayoutIsReplacedNotTrusted) {
    ASSERT_NO_FATAL_FAILURE(Start({"--bcr-setup", StoredLayout("Quorvin DW-6000", 5)}, 5));
    // Noted as missing on the "Midi" page, whose "Store layout" sends it.
    ASSERT_TRUE(shown->Click(818, 62));
    ASSERT_TRUE(shown->Click(873, 409));
    ASSERT_TRUE(Saw("BCR2000: BCL 237 \"$end\"")) << shown->Output();
    ASSERT_NO_FATAL_FAILURE(ExpectShowingThePatchFrom(5));
    EXPECT_EQ(Memory(5), "BCR2000: memory 5 \"" + LayoutName() + "\" (loaded)");
    EXPECT_EQ(shown->Terminate(), 0);
}

} // namespace
