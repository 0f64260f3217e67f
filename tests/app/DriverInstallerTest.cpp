#include "app/DriverInstaller.h"
#include "app/InstallerLauncher.h"
#include "app/Resources.h"
#include "tests/app/ScratchFolder.h"

#include <gtest/gtest.h>
#include <wx/log.h>

#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Mirlo::Test::CScratchFolder;
using Mirlo::Test::ReadFile;
using Mirlo::Test::WriteFile;

// The installer that this test program carries, as "BIN" 105.
std::string CarriedInstaller()
{
    namespace Resources = Mirlo::Resources;
    const Resources::ResourceHandle resource = Resources::Find(105, "BIN");
    const auto* data = static_cast<const char*>(Resources::Lock(Resources::Load(resource)));
    return data != nullptr ? std::string(data, Resources::SizeOf(resource)) : std::string();
}

// Gives out the folder it is told to, and records what it is asked to run, as it was then; tells
// what it is told to of the run.
class CRecordingLauncher : public IInstallerLauncher {
public:
    struct Run {
        fs::path installer, workingFolder;
        std::string content;
        fs::perms permissions;
    };

    explicit CRecordingLauncher(fs::path folder) : m_folder(std::move(folder)) {}

    fs::path CreatePrivateFolder() override { return m_folder; }
    std::string RunElevatedAndWait(const fs::path& installer,
                                   const fs::path& workingFolder) override
    {
        runs.push_back(
            {installer, workingFolder, ReadFile(installer), fs::status(installer).permissions()});
        return told;
    }

    std::vector<Run> runs;
    std::string told;

private:
    fs::path m_folder;
};

// The toolkit's log messages, as they are logged.
class CLogRecorder : public wxLog {
public:
    std::vector<std::string> texts;

protected:
    void DoLogRecord(wxLogLevel, const wxString& text, const wxLogRecordInfo&) override
    {
        texts.push_back(text.utf8_string());
    }
};

}  // namespace

TEST(DriverInstaller, RunsTheWholeCarriedInstallerFromAPrivateFolderThenRemovesIt)
{
    const std::string carried = CarriedInstaller();
    ASSERT_FALSE(carried.empty());
    CScratchFolder scratch;
    const fs::path folder = CreatePrivateFolder(scratch.Path(), "private-");
    CRecordingLauncher launcher(folder);
    launcher.told = "The elevator failed.";

    EXPECT_EQ(RunCarriedDriverInstaller(kDriverInstallerVersion, launcher), launcher.told);

    ASSERT_EQ(launcher.runs.size(), 1u);
    const CRecordingLauncher::Run& run = launcher.runs[0];
    EXPECT_EQ(run.installer, folder / "Tevora USB Driver v4.08 Setup.exe");
    EXPECT_EQ(run.workingFolder, folder);
    EXPECT_TRUE(run.content == carried) << "the installer was written incompletely or wrongly";
#ifndef _WIN32
    // Windows keeps who may use a file in its access list, not in these bits.
    EXPECT_EQ(run.permissions, fs::perms::owner_all);
#endif
    EXPECT_FALSE(fs::exists(folder));
}

// Nothing shows either: the toolkit would report a failed write in a box of its own.
TEST(DriverInstaller, StartsNothingWithoutAFolderOrWhenTheInstallerCannotBeWritten)
{
    CLogRecorder messages;
    wxLog* const previousLog = wxLog::SetActiveTarget(&messages);
    CScratchFolder scratch;
    const fs::path occupied = CreatePrivateFolder(scratch.Path(), "occupied-");
    // The installer's name is taken by a folder: the file cannot be opened for writing.
    fs::create_directories(occupied / "Tevora USB Driver v4.08 Setup.exe");
    struct Case {
        const char* what;
        fs::path folder;
    } cases[] = {
        {"no private folder", fs::path()},
        {"folder that does not exist", scratch.Path() / "missing"},
        {"name taken", occupied},
    };
    for (const Case& c : cases) {
        CRecordingLauncher launcher(c.folder);
        EXPECT_EQ(RunCarriedDriverInstaller(kDriverInstallerVersion, launcher), "") << c.what;
        EXPECT_TRUE(launcher.runs.empty()) << c.what;
    }
    wxLog::SetActiveTarget(previousLog);
    EXPECT_EQ(messages.texts, std::vector<std::string>{});
}
