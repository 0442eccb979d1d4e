// Where the settings file goes: beside a writable executable of a build tree or a folder
// of its own, else, and always for one installed in a system's program folder, the
// user's configuration folder.
#include "app/settings_folder.h"

#include <gtest/gtest.h>

namespace {

TEST(SettingsFolderTest, BesideTheExecutableOnlyInAWritableFolderThatIsNotTheSystems) {
    struct Case {
        const char* exeFolder;
        bool writable;
        const char* xdgConfigHome;
        const char* expected;
    };
    const Case cases[] = {
        {"/home/ann/quorvin/build", true, "/home/ann/cfg", "/home/ann/quorvin/build"},
        {"/usr/bin", false, "/home/ann/cfg", "/home/ann/cfg/quorvin"},
        {"/usr/bin", false, "/home/ann/cfg/", "/home/ann/cfg/quorvin"},
        // Unset, or relative (which the XDG rules call invalid): ~/.config.
        {"/usr/bin", false, "", "/home/ann/.config/quorvin"},
        {"/usr/bin", false, "cfg", "/home/ann/.config/quorvin"},
        // Installed under a system prefix: the configuration folder even for root, who
        // may write there.
        {"/usr/bin", true, "/root/cfg", "/root/cfg/quorvin"},
        {"/usr/bin/", true, "", "/home/ann/.config/quorvin"},
        {"/usr/local/bin", true, "/root/cfg", "/root/cfg/quorvin"},
        {"/bin", true, "/root/cfg", "/root/cfg/quorvin"},
        // A folder of its own, even one under a system prefix, keeps the file beside it.
        {"/opt/quorvin", true, "/home/ann/cfg", "/opt/quorvin"},
        {"/usr/local/src/quorvin/build", true, "/home/ann/cfg", "/usr/local/src/quorvin/build"},
        {"/opt/quorvin", false, "/home/ann/cfg", "/home/ann/cfg/quorvin"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            SettingsFolder(c.exeFolder, c.writable, c.xdgConfigHome, "/home/ann").toStdString(),
            c.expected)
            << c.exeFolder << " " << c.writable << " '" << c.xdgConfigHome << "'";
}

} // namespace
