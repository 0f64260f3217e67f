#include "app/PrivateFolder.h"
#include "tests/app/PlantedLink.h"
#include "tests/app/ScratchFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

using Mirlo::Test::CScratchFolder;

constexpr char kName[] = "Tevora USB Driver v4.08 Setup.exe";
constexpr char kProgram[] = "#!/bin/sh\n";

}  // namespace

// Whatever is planted at the program's name, a file or a link to a file or to where no file is
// yet, the program is not written through it, and nothing outside the folder is made or changed.
TEST(PrivateFolder, NeverWritesThroughWhatIsAtTheProgramsName)
{
    CScratchFolder scratch;
    const fs::path outside = scratch.Path() / "outside";
    Mirlo::Test::WriteFile(outside, "kept");
    struct Case {
        const char* what;
        fs::path linkTarget;  // none: a file is planted
    } cases[] = {
        {"a file", {}},
        {"a link to a file", outside},
        {"a link to where no file is", scratch.Path() / "planted"},
    };
    bool linksPlanted = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPrivateFolder folder(CreatePrivateFolder(scratch.Path(), "private-"));
        ASSERT_TRUE(folder.IsHeld());
        const fs::path program = folder.Path() / kName;
        if (c.linkTarget.empty()) {
            Mirlo::Test::WriteFile(program, "theirs");
        } else if (!Mirlo::Test::PlantLink(c.linkTarget, program)) {
            linksPlanted = false;
            continue;
        }
        EXPECT_FALSE(folder.CreateProgram(kName, kProgram, sizeof kProgram - 1));
        if (c.linkTarget.empty())
            EXPECT_EQ(Mirlo::Test::ReadFile(program), "theirs");
        else
            EXPECT_TRUE(Mirlo::Test::IsLink(program));
    }
    EXPECT_EQ(Mirlo::Test::ReadFile(outside), "kept");
    EXPECT_FALSE(fs::exists(scratch.Path() / "planted"));
#ifndef _WIN32
    EXPECT_EQ(fs::status(outside).permissions() & fs::perms::owner_exec, fs::perms::none);
#endif
    if (!linksPlanted)
        GTEST_SKIP() << "this system made no link for this user: only a planted file was tried";
}

// Someone renames the folder away and plants another at its name, with a program of their own.
// Where the system lets the held folder be renamed, what the path leads to is no longer the folder
// that was written into, and the planted one is left as it is; Windows refuses the rename while
// the folder is held.
TEST(PrivateFolder, TellsWhenItsPathNoLongerLeadsToIt)
{
    CScratchFolder scratch;
    const fs::path path = CreatePrivateFolder(scratch.Path(), "private-");
    std::error_code refused;
    {
        CPrivateFolder folder(path);
        ASSERT_TRUE(folder.CreateProgram(kName, kProgram, sizeof kProgram - 1));
        EXPECT_TRUE(folder.IsInPlace());
        fs::rename(path, scratch.Path() / "away", refused);
#ifdef _WIN32
        EXPECT_TRUE(refused);
#endif
        EXPECT_EQ(folder.IsInPlace(), static_cast<bool>(refused));
        if (refused)
            return;
        fs::create_directory(path);
        Mirlo::Test::WriteFile(path / kName, "#!/bin/sh\necho planted\n");
        EXPECT_FALSE(folder.IsInPlace());
    }
    EXPECT_EQ(Mirlo::Test::ReadFile(path / kName), "#!/bin/sh\necho planted\n");
}
