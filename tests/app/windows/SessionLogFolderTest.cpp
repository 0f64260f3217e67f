#include "app/System.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

// The user's local application data, the folder that the system also names to programs in the
// environment.
TEST(SessionLogFolder, LiesInTheUsersLocalApplicationData)
{
    const wchar_t* localAppData = _wgetenv(L"LOCALAPPDATA");
    ASSERT_NE(localAppData, nullptr);
    EXPECT_EQ(SessionLogFolder(), std::filesystem::path(localAppData) / L"Lumaro Update");
}
