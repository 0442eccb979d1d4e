// Where the settings file goes: beside a writable executable, else the user's
// configuration folder.
#include "app/settings_folder.h"

#include <gtest/gtest.h>

namespace {

TEST(SettingsFolderTest, BesideTheExecutableOnlyWhileItsFolderIsWritable) {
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
    };
    for (const Case& c : cases)
        EXPECT_EQ(SettingsFolder(c.exeFolder, c.writable, c.xdgConfigHome, "/home/ann"),
                  QString(c.expected))
            << c.exeFolder << " " << c.writable << " '" << c.xdgConfigHome << "'";
}

} // namespace
