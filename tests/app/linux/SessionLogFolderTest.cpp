#include "app/System.h"
#include "tests/app/linux/ScopedVariable.h"

#include <gtest/gtest.h>

#include <filesystem>

using Mirlo::Test::CScopedVariable;

// The user's state folder of the XDG base directories: $XDG_STATE_HOME, or ~/.local/state when
// that is unset, empty or relative. Without a home either, the program keeps no log.
TEST(SessionLogFolder, LiesInTheUsersStateFolder)
{
    struct Case {
        const char* stateHome;
        const char* home;
        std::filesystem::path folder;
    } cases[] = {
        {"/var/state/ada", "/home/ada", "/var/state/ada/lumaro-update"},
        {nullptr, "/home/ada", "/home/ada/.local/state/lumaro-update"},
        {"", "/home/ada", "/home/ada/.local/state/lumaro-update"},
        {"state", "/home/ada", "/home/ada/.local/state/lumaro-update"},
        {"state", "home/ada", ""},
        {nullptr, nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.stateHome ? c.stateHome : "(unset)") << ", "
                                        << (c.home ? c.home : "(unset)"));
        const CScopedVariable stateHome("XDG_STATE_HOME", c.stateHome);
        const CScopedVariable home("HOME", c.home);
        EXPECT_EQ(SessionLogFolder(), c.folder);
    }
}
