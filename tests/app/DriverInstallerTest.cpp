#include "app/DriverInstaller.h"
#include "app/Resources.h"
#include "app/linux/ChildProcess.h"
#include "app/linux/PkexecLauncher.h"

#include <gtest/gtest.h>
#include <wx/log.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A private folder for one test, removed with everything in it afterwards.
class CScratchFolder {
public:
    CScratchFolder() : m_path(CreatePrivateFolder(fs::temp_directory_path(), "lumaro-test-")) {}
    ~CScratchFolder() { fs::remove_all(m_path); }
    const fs::path& Path() const { return m_path; }

private:
    fs::path m_path;
};

std::string ReadFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

void WriteFile(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// The installer that this test program carries, as "BIN" 105.
std::string CarriedInstaller()
{
    namespace Resources = Mirlo::Resources;
    const Resources::ResourceHandle resource = Resources::FindResource(105, "BIN");
    const auto* data =
        static_cast<const char*>(Resources::LockResource(Resources::LoadResource(resource)));
    return data != nullptr ? std::string(data, Resources::SizeofResource(resource)) : std::string();
}

// Gives out the folder it is told to, and records what it is asked to run, as it was then.
class CRecordingLauncher : public IInstallerLauncher {
public:
    struct Run {
        fs::path installer, workingFolder;
        std::string content;
        fs::perms permissions;
    };

    explicit CRecordingLauncher(fs::path folder) : m_folder(std::move(folder)) {}

    fs::path CreatePrivateFolder() override { return m_folder; }
    void RunElevatedAndWait(const fs::path& installer, const fs::path& workingFolder) override
    {
        runs.push_back(
            {installer, workingFolder, ReadFile(installer), fs::status(installer).permissions()});
    }

    std::vector<Run> runs;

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
    const fs::path folder = scratch.Path() / "private";
    fs::create_directory(folder);
    CRecordingLauncher launcher(folder);

    RunCarriedDriverInstaller(kDriverInstallerVersion, launcher);

    ASSERT_EQ(launcher.runs.size(), 1u);
    const CRecordingLauncher::Run& run = launcher.runs[0];
    EXPECT_EQ(run.installer, folder / "Tevora USB Driver v4.08 Setup.exe");
    EXPECT_EQ(run.workingFolder, folder);
    EXPECT_TRUE(run.content == carried) << "the installer was written incompletely or wrongly";
    EXPECT_EQ(run.permissions, fs::perms::owner_all);
    EXPECT_FALSE(fs::exists(folder));
}

// Nothing shows either: the toolkit would report a failed write in a box of its own.
TEST(DriverInstaller, StartsNothingWithoutAFolderOrWhenTheInstallerCannotBeWritten)
{
    CLogRecorder messages;
    wxLog* const previousLog = wxLog::SetActiveTarget(&messages);
    CScratchFolder scratch;
    const fs::path occupied = scratch.Path() / "occupied";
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
        RunCarriedDriverInstaller(kDriverInstallerVersion, launcher);
        EXPECT_TRUE(launcher.runs.empty()) << c.what;
    }
    wxLog::SetActiveTarget(previousLog);
    EXPECT_EQ(messages.texts, std::vector<std::string>{});
}

// TMPDIR set to a value, or unset (null), for its lifetime.
class CScopedTmpdir {
public:
    explicit CScopedTmpdir(const char* value)
    {
        const char* previous = getenv("TMPDIR");
        if (previous != nullptr)
            m_saved = previous;
        value != nullptr ? setenv("TMPDIR", value, 1) : unsetenv("TMPDIR");
    }
    ~CScopedTmpdir() { m_saved ? setenv("TMPDIR", m_saved->c_str(), 1) : unsetenv("TMPDIR"); }

private:
    std::optional<std::string> m_saved;
};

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
