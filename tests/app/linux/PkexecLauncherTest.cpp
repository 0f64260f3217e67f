#include "app/linux/PkexecLauncher.h"
#include "tests/app/ScratchFolder.h"
#include "tests/app/linux/ScopedVariable.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <iterator>
#include <string>
#include <vector>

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

// The installer's folder is made only where no other user can rename or replace it: the
// temporary folder when it is safe, else the runtime folder, else nowhere, with a message.
TEST(PkexecLauncher, MakesItsFolderOnlyWhereNoOtherUserCanReplaceIt)
{
    CScratchFolder scratch;
    const fs::path runtime = scratch.Path() / "runtime";
    fs::create_directory(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    const auto folderWithMode = [&](const char* name, fs::perms mode) {
        const fs::path folder = scratch.Path() / name;
        fs::create_directory(folder);
        fs::permissions(folder, mode);
        return folder;
    };
    using enum fs::perms;
    const bool root = geteuid() == 0;
    struct Case {
        const char* what;
        fs::path tmpdir;
        const char* runtime;
        fs::path parent;  // empty: none
        const char* why;  // in the message when there is none
    } cases[] = {
        {"everyone may write", folderWithMode("open", all), nullptr, {}, "other users may change"},
        {"everyone may write, sticky", folderWithMode("sticky", all | sticky_bit), nullptr,
         scratch.Path() / "sticky", ""},
        {"the group may write",
         folderWithMode("group", owner_all | group_all),
         nullptr,
         {},
         "other users may change"},
        {"everyone may write, a runtime folder", scratch.Path() / "open", runtime.c_str(), runtime,
         ""},
        {"missing", scratch.Path() / "missing", nullptr, {}, "does not exist"},
        {"missing, a runtime folder that is not safe",
         scratch.Path() / "missing",
         (scratch.Path() / "open").c_str(),
         {},
         "does not exist"},
    };
    const fs::path theirs = folderWithMode("theirs", owner_all);
    std::vector<Case> tried(std::begin(cases), std::end(cases));
    // Only root can give a folder away.
    if (root && chown(theirs.c_str(), 65534, 65534) == 0)
        tried.push_back({"another user's", theirs, nullptr, {}, "other users may change"});

    for (const Case& c : tried) {
        SCOPED_TRACE(c.what);
        const CScopedTmpdir tmpdir(c.tmpdir.c_str());
        const Mirlo::Test::CScopedVariable runtimeFolder("XDG_RUNTIME_DIR", c.runtime);
        CPkexecLauncher launcher("/usr/bin/env");
        const std::string why = launcher.WhyCannotElevate();
        const fs::path folder = launcher.CreatePrivateFolder();
        if (c.parent.empty()) {
            EXPECT_EQ(folder, fs::path());
            EXPECT_NE(why.find(c.why), std::string::npos) << why;
            EXPECT_NE(why.find(c.tmpdir.string()), std::string::npos) << why;
            EXPECT_NE(why.find("TMPDIR"), std::string::npos) << why;
        } else {
            EXPECT_EQ(why, "");
            EXPECT_EQ(folder.parent_path(), c.parent);
            fs::remove(folder);
        }
    }
}

// pkexec's own failure, or one to start it, is told; the user's dismissal of the password dialog
// and the installer's own result are not.
TEST(PkexecLauncher, TellsWhenTheElevatorFailedButNotWhenTheUserDeclined)
{
    CScratchFolder folder;
    const fs::path installer = folder.Path() / "installer";
    WriteFile(installer, "#!/bin/sh\nexit 0\n");
    fs::permissions(installer, fs::perms::owner_all);
    struct Case {
        const char* what;
        const char* elevator;  // the script of the elevator; null: not runnable
        const char* told;      // in the text; empty: nothing is told
    } cases[] = {
        {"not authorised", "#!/bin/sh\necho 'Error getting authority' >&2\nexit 127\n",
         "could not get an administrator's permission"},
        {"cannot start", nullptr, "could not run its installer"},
        {"dismissed", "#!/bin/sh\nexit 126\n", ""},
        {"ran, installer failed", "#!/bin/sh\nexit 1\n", ""},
        {"ran", "#!/bin/sh\nexec \"$@\"\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path elevator = folder.Path() / "elevator";
        fs::remove(elevator);
        WriteFile(elevator, c.elevator != nullptr ? c.elevator : "not a program");
        fs::permissions(elevator,
                        c.elevator != nullptr ? fs::perms::owner_all : fs::perms::owner_read);
        const std::string why =
            CPkexecLauncher(elevator).RunElevatedAndWait(installer, folder.Path());
        if (*c.told == '\0') {
            EXPECT_EQ(why, "");
        } else {
            EXPECT_NE(why.find(c.told), std::string::npos) << why;
            EXPECT_NE(why.find(elevator.string()), std::string::npos) << why;
        }
    }
}
