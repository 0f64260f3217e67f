#include "app/linux/PkexecLauncher.h"
#include "tests/app/ScratchFolder.h"
#include "tests/app/linux/ScopedVariable.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace fs = std::filesystem;

namespace {

using Mirlo::Test::CScratchFolder;
using Mirlo::Test::ReadFile;
using Mirlo::Test::WriteFile;

// TMPDIR set to a value, or unset (null), for its lifetime.
class CScopedTmpdir : public Mirlo::Test::CScopedVariable {
public:
    explicit CScopedTmpdir(const char* value) : CScopedVariable("TMPDIR", value) {}
};

}  // namespace

TEST(PkexecLauncher, MakesFreshPrivateFoldersInTheTemporaryFolder)
{
    CScratchFolder temporary;
    const fs::path withoutTmpdir = [] {
        const CScopedTmpdir unset(nullptr);
        return fs::temp_directory_path();
    }();
    struct Case {
        const char* what;
        std::string tmpdir;
        fs::path parent;
    } cases[] = {
        {"absolute", temporary.Path().string(), temporary.Path()},
        // Relative, the installer's path would lead elsewhere from its own working folder.
        {"relative, passed over", fs::relative(temporary.Path()).string(), withoutTmpdir},
    };
    for (const Case& c : cases) {
        const CScopedTmpdir tmpdir(c.tmpdir.c_str());
        CPkexecLauncher launcher;
        const fs::path first = launcher.CreatePrivateFolder();
        const fs::path second = launcher.CreatePrivateFolder();

        for (const fs::path& folder : {first, second}) {
            ASSERT_FALSE(folder.empty()) << c.what;
            EXPECT_EQ(folder.parent_path(), c.parent) << c.what;
            EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all) << folder;
            EXPECT_TRUE(fs::is_empty(folder)) << folder;
        }
        EXPECT_NE(first, second) << c.what;
        fs::remove(first);
        fs::remove(second);
    }
}

// With an elevator that runs its argument as it is (env), the launcher's own part shows: the
// installer starts in the working folder and the call returns only when it has ended.
TEST(PkexecLauncher, WaitsUntilTheInstallerHasEnded)
{
    CScratchFolder folder;
    const fs::path installer = folder.Path() / "Tevora USB Driver v4.08 Setup.exe";
    WriteFile(installer, "#!/bin/sh\nsleep 0.3\necho ended > ended.txt\n");
    fs::permissions(installer, fs::perms::owner_all);

    CPkexecLauncher launcher("/usr/bin/env");
    EXPECT_EQ(launcher.WhyCannotElevate(), "");
    const auto start = std::chrono::steady_clock::now();
    launcher.RunElevatedAndWait(installer, folder.Path());
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
    EXPECT_EQ(ReadFile(folder.Path() / "ended.txt"), "ended\n");
}

TEST(PkexecLauncher, NamesTheMissingPackageAndReturnsWhenItsElevatorIsMissing)
{
    CScratchFolder folder;
    const fs::path installer = folder.Path() / "installer";
    WriteFile(installer, "#!/bin/sh\necho ran > ran.txt\n");
    fs::permissions(installer, fs::perms::owner_all);
    CPkexecLauncher launcher(folder.Path() / "no-pkexec");

    EXPECT_NE(launcher.WhyCannotElevate().find("Debian package \"pkexec\""), std::string::npos)
        << launcher.WhyCannotElevate();
    launcher.RunElevatedAndWait(installer, folder.Path());
    EXPECT_FALSE(fs::exists(folder.Path() / "ran.txt"));
}
