#include "app/ChildProcess.h"
#include "app/PrivateFolder.h"
#include "tests/app/ScratchFolder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace fs = std::filesystem;

namespace {

using Mirlo::Test::CScratchFolder;
using Mirlo::Test::ReadFile;
using Mirlo::Test::WriteFile;

constexpr char kName[] = "Tevora USB Driver v4.08 Setup.exe";
constexpr char kProgram[] = "#!/bin/sh\n";

// Runs the shell command as the user nobody; false when there is no such user to be (the tests
// run as root in the project's test run).
bool RunAsAnotherUser(const std::string& command, int& status)
{
    if (geteuid() != 0 || access("/usr/bin/setpriv", X_OK) != 0)
        return false;
    status = RunAndWait({"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
                         "/bin/sh", "-c", command},
                        "/");
    return true;
}

}  // namespace

TEST(PrivateFolder, TakesOnlyAFolderOfThisUsersThatIsClosedToOthers)
{
    CScratchFolder scratch;
    const fs::path open = scratch.Path() / "open";
    fs::create_directory(open);
    fs::permissions(open, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    const fs::path target = CreatePrivateFolder(scratch.Path(), "target-");
    fs::create_directory_symlink(target, scratch.Path() / "link");
    WriteFile(scratch.Path() / "file", "a file");
    struct Case {
        const char* what;
        fs::path folder;
        bool taken;
        bool remains;
    } cases[] = {
        {"private", CreatePrivateFolder(scratch.Path(), "private-"), true, false},
        {"readable by the group", open, false, true},
        {"a link to a private folder", scratch.Path() / "link", false, true},
        {"a file", scratch.Path() / "file", false, true},
        {"missing", scratch.Path() / "missing", false, false},
        {"none", fs::path(), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            CPrivateFolder folder(c.folder);
            EXPECT_EQ(folder.IsHeld(), c.taken);
            EXPECT_EQ(folder.CreateProgram(kName, kProgram, sizeof kProgram - 1), c.taken);
        }
        // Let go, a folder taken is removed; anything else stays as it was.
        EXPECT_EQ(fs::exists(fs::symlink_status(c.folder)), c.remains);
    }
    EXPECT_TRUE(fs::is_empty(target));
}

TEST(PrivateFolder, RefusesAFolderOfAnotherUsers)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can give a folder to another user";
    CScratchFolder scratch;
    const fs::path theirs = CreatePrivateFolder(scratch.Path(), "theirs-");
    ASSERT_EQ(chown(theirs.c_str(), 65534, 65534), 0);
    CPrivateFolder folder(theirs);
    EXPECT_FALSE(folder.IsHeld());
}

TEST(PrivateFolder, WritesTheWholeProgramRunnableByItsOwnerAlone)
{
    CScratchFolder scratch;
    CPrivateFolder folder(CreatePrivateFolder(scratch.Path(), "private-"));
    const std::string program(100000, 'x');
    ASSERT_TRUE(folder.CreateProgram(kName, program.data(), program.size()));
    EXPECT_EQ(ReadFile(folder.Path() / kName), program);
    EXPECT_EQ(fs::status(folder.Path() / kName).permissions(), fs::perms::owner_all);
    // A name is made once: a second program of that name is refused, the first one kept.
    EXPECT_FALSE(folder.CreateProgram(kName, kProgram, sizeof kProgram - 1));
    EXPECT_EQ(ReadFile(folder.Path() / kName), program);
}

// Another user tries the swap: in a folder that everyone may write to, as /tmp is but without its
// sticky bit, the private folder can be renamed away and replaced, which the folder tells; with
// the sticky bit it cannot be.
TEST(PrivateFolder, AnotherUserCanSwapItOnlyInAParentWithoutTheStickyBit)
{
    CScratchFolder scratch;
    fs::permissions(scratch.Path(), fs::perms::owner_all | fs::perms::others_exec);
    for (const bool sticky : {false, true}) {
        SCOPED_TRACE(sticky ? "sticky" : "not sticky");
        const fs::path parent = scratch.Path() / (sticky ? "sticky" : "open");
        fs::create_directory(parent);
        fs::permissions(parent,
                        fs::perms::all | (sticky ? fs::perms::sticky_bit : fs::perms::none));
        CPrivateFolder folder(CreatePrivateFolder(parent, "lumaro-driver-"));
        ASSERT_TRUE(folder.CreateProgram(kName, kProgram, sizeof kProgram - 1));

        const std::string path = folder.Path().string();
        int status = 0;
        if (!RunAsAnotherUser("mv '" + path + "' '" + path + ".away' && mkdir '" + path + "'",
                              status))
            GTEST_SKIP() << "no other user to be";
        EXPECT_EQ(status == 0, !sticky);
        EXPECT_EQ(folder.IsInPlace(), sticky);
    }
}
