/*
 * Tests the launcher's two jobs: making fresh private folders and running an installer until it
 * ends. The second test copies a child program under an installer's name into a scratch folder,
 * then times the call and reads what the child left in its working folder.
 */
#include "app/PrivateFolder.h"
#include "app/windows/ShellExecuteLauncher.h"
#include "tests/app/ScratchFolder.h"

#include <gtest/gtest.h>

#include <chrono>

namespace fs = std::filesystem;

namespace {

TEST(ShellExecuteLauncher, MakesFreshFoldersInTheTemporaryFolder)
{
    CShellExecuteLauncher launcher;
    EXPECT_EQ(launcher.WhyCannotElevate(), "");
    const fs::path first = launcher.CreatePrivateFolder();
    const fs::path second = launcher.CreatePrivateFolder();
    for (const fs::path& folder : {first, second}) {
        ASSERT_FALSE(folder.empty());
        // The folders lie in the same parent as TemporaryFolder(), not inside it.
        EXPECT_EQ(folder.parent_path(), TemporaryFolder().parent_path()) << folder;
        EXPECT_TRUE(fs::is_empty(folder)) << folder;
    }
    EXPECT_NE(first, second);
    // Both folders are empty, so a plain remove takes them away.
    fs::remove(first);
    fs::remove(second);
}

// The installer starts in the working folder, and the call returns only when it has ended.
TEST(ShellExecuteLauncher, WaitsUntilTheInstallerHasEnded)
{
    Mirlo::Test::CScratchFolder folder;
    const fs::path installer = folder.Path() / "Tevora USB Driver v4.08 Setup.exe";
    fs::copy_file(LUMARO_TEST_CHILD, installer);

    CShellExecuteLauncher launcher;
    const auto start = std::chrono::steady_clock::now();
    launcher.RunElevatedAndWait(installer, folder.Path());
    // At least 300 ms and the file ended.txt show that the call returned only after the child had
    // finished.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
    EXPECT_EQ(Mirlo::Test::ReadFile(folder.Path() / "ended.txt"), "ended\n");
}

}  // namespace
