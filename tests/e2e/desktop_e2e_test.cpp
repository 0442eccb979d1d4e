// The editor on a desktop as a user meets it, against quorvin-sim over JACK: framed and
// placed by a real window manager on a laptop's screen, and read by a screen reader
// through the accessibility bus.
#include "e2e/accessibility_bus.h"
#include "e2e/shown_editor.h"
#include "e2e/sim_editor_fixture.h"
#include "e2e/sim_readings.h"
#include "sim/dw6000_patch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>

namespace {

using namespace std::chrono_literals;

class DesktopTest : public SimEditorTest {
protected:
    DesktopTest() : SimEditorTest("qvdsk", kLaptop) {}

    static constexpr QSize kLaptop{1366, 768};
};

const Dw6000Field& Field(const std::string& name) {
    const auto& fields = Dw6000Fields();
    return *std::find_if(fields.begin(), fields.end(),
                         [&](const Dw6000Field& field) { return field.name == name; });
}

// On a 1366 by 768 screen, the first start's window and the title bar and borders openbox
// puts around it lie on the screen whole.
TEST_F(DesktopTest, TheFramedWindowLiesOnALaptopsScreen) {
    WindowManager openbox(display);
    ASSERT_TRUE(openbox.Running()) << openbox.Output();
    ASSERT_NO_FATAL_FAILURE(StartSim());
    ChooseSimPorts();
    ASSERT_NO_FATAL_FAILURE(Show());
    const QRect frame = shown->Frame();
    ASSERT_FALSE(frame.isNull()) << "openbox did not frame the window";
    EXPECT_TRUE(QRect(QPoint(), kLaptop).contains(frame))
        << "frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x"
        << frame.height();
}

// Each named row reads, through AT-SPI, as the name the synthesizer's patch holds, not
// its number: the simulator's patch has neither wave the first.
TEST_F(DesktopTest, AScreenReaderHearsTheNamesOfTheNamedRows) {
    const AccessibilityBus bus;
    ASSERT_FALSE(bus.Address().isEmpty()) << "no D-Bus session";
    ASSERT_NO_FATAL_FAILURE(StartSim());
    ChooseSimPorts();
    QProcessEnvironment extra = bus.Environment();
    extra.insert("XDG_RUNTIME_DIR", editor.Folder());
    shown.emplace(display, editor.Folder() + "/quorvin", editor.Folder(), extra);
    ASSERT_TRUE(shown->Started());
    AwaitStartUp(*sim);
    const auto patch = SynthEditBuffer(*sim);
    ASSERT_TRUE(patch);
    std::map<QString, QString> names;
    for (const Dw6000Field& field : Dw6000Fields())
        if (!field.valueNames.empty())
            names[QString::fromLatin1(field.name)] =
                QString::fromStdString(field.Text((*patch)[field.byte]));
    const QString firstWave = QString::fromLatin1(Field("Osc1 Wave").valueNames.front());
    ASSERT_NE(names.at("Osc1 Wave"), firstWave);
    ASSERT_NE(names.at("Osc2 Wave"), firstWave);
    std::map<QString, QString> read;
    EXPECT_TRUE(WaitUntil(
        "the named rows read through AT-SPI",
        [&] {
            // The port choices on the "Midi" page are combo boxes too.
            read = bus.ComboBoxes("quorvin");
            return std::all_of(names.begin(), names.end(), [&](const auto& row) {
                return read.count(row.first) != 0 && read.at(row.first) == row.second;
            });
        },
        20s, 500ms));
    for (const auto& [row, name] : names)
        EXPECT_EQ(read[row].toStdString(), name.toStdString()) << row.toStdString();

    // Focused as a screen reader moves the focus, the row still steps with the keys: the
    // synthesizer takes the next wave, and the row reads its name.
    ASSERT_TRUE(bus.Focus("quorvin", "Osc1 Wave"));
    ASSERT_TRUE(shown->Key("Up"));
    const Dw6000Field& wave = Field("Osc1 Wave");
    const int next = wave.Code((*patch)[wave.byte]) + 1;
    std::optional<Dw6000Patch> stepped;
    EXPECT_TRUE(WaitUntil(
        "the next wave on the synthesizer",
        [&] {
            stepped = SynthEditBuffer(*sim);
            return stepped && wave.Code((*stepped)[wave.byte]) == next;
        },
        10s, 200ms));
    EXPECT_TRUE(WaitUntil(
        "the next wave's name read through AT-SPI",
        [&] {
            read = bus.ComboBoxes("quorvin");
            return read["Osc1 Wave"] == QString::fromLatin1(wave.valueNames[std::size_t(next)]);
        },
        10s, 500ms))
        << read["Osc1 Wave"].toStdString();
}

} // namespace
