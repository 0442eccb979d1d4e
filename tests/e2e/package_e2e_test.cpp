// The editor as the Debian package installs it, run from the unpacked package
// (QUORVIN_PACKAGE_ROOT, set by scripts/check-package) in folders nobody can write:
// its settings go to $XDG_CONFIG_HOME/quorvin/quorvin.INI, choices made there are read
// back at the next start, and "Send Sysex to  BCR" sends the package's own set-up file
// to a simulated controller over JACK. Not part of the suite: it needs the package.
#include "e2e/shown_editor.h"
#include "support/e2e_harness.h"
#include "support/sim_process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>

namespace {

using namespace std::chrono_literals;

std::string Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

class InstalledEditor : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(root.isEmpty()) << "QUORVIN_PACKAGE_ROOT names no unpacked package";
        ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();
        // The point of the test: nothing may be written beside the program, nor in the
        // folder it starts in.
        ASSERT_FALSE(QFileInfo(root + "/usr/bin").isWritable());
        ASSERT_FALSE(QFileInfo(root).isWritable());
        ASSERT_TRUE(jack.Running());
        ASSERT_FALSE(display.Name().isEmpty()) << "no X server";
        ASSERT_TRUE(scratch.isValid());
        extra.insert("XDG_CONFIG_HOME", scratch.filePath("config"));
        extra.insert("XDG_RUNTIME_DIR", scratch.path());
        sim.emplace(std::vector<std::string>{"--api", "jack", "--name", name});
        ASSERT_TRUE(sim->ReadUntil("ready")) << "quorvin-sim did not start";
    }

    // Starts the installed editor in the package's root, which holds no set-up file.
    void Start() {
        shown.emplace(display, program, root, extra);
        ASSERT_TRUE(shown->Started());
    }

    const QString root = qEnvironmentVariable("QUORVIN_PACKAGE_ROOT");
    const QString program = root + "/usr/bin/quorvin";
    JackServer jack;
    XDisplay display;
    QTemporaryDir scratch;
    QProcessEnvironment extra;
    const std::string name = "qvpkg" + std::to_string(getpid());
    const SimPorts ports = SimPortsNamed(name);
    std::optional<SimProcess> sim;
    std::optional<ShownEditor> shown;
};

TEST_F(InstalledEditor, KeepsItsSettingsUnderXdgConfigHomeAndSendsTheInstalledSetupFile) {
    const QString ini = scratch.filePath("config/quorvin/quorvin.INI");

    // First start: the folder is made, and start-up and shut-down write the file.
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(WaitUntil("the settings file", [&] { return QFile::exists(ini); }))
        << shown->Output();
    EXPECT_EQ(shown->Terminate(), 0) << shown->Output();
    EXPECT_NE(Read(ini).find("[MidiDevices]"), std::string::npos) << Read(ini);
    EXPECT_NE(Read(ini).find("[Donate]"), std::string::npos) << Read(ini);
    EXPECT_FALSE(QFile::exists(root + "/usr/bin/quorvin.INI"));

    // Second start: the devices named there are opened, and the set-up file comes from
    // the package's data folder.
    {
        QFile file(ini);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(
            DevicesIni(ports.synthOut, ports.synthIn, ports.controllerOut, ports.controllerIn)));
    }
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(WaitUntil("the editor to connect the controller's input", [&] {
        return !JackConnections(ports.controllerIn).empty();
    })) << shown->Output();
    ASSERT_TRUE(shown->Click(818, 62));  // the "Midi" tab
    ASSERT_TRUE(shown->Click(823, 551)); // "Send Sysex to  BCR"
    // The controller answers every line of the file; the last is line 208.
    EXPECT_TRUE(sim->ReadUntil("BCR2000: BCL 208 ", 30s)) << shown->Output();
    EXPECT_EQ(shown->Terminate(), 0) << shown->Output();
    EXPECT_NE(Read(ini).find("CtrlOutput=" + ports.controllerIn), std::string::npos) << Read(ini);
}

} // namespace
