#include "app/SessionLog.h"
#include "tests/app/PlantedLink.h"
#include "tests/app/ScratchFolder.h"
#include "tests/support/UtcStamp.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using Mirlo::Test::CScratchFolder;
using Strings = std::vector<std::string>;

// 2024-05-01 12:30:45.123 UTC.
constexpr CSessionLog::Clock::time_point kStart{sys_days{2024y / May / 1} + 12h + 30min + 45s +
                                                123ms};

// "2024-05-01T12:30:45" for that time, through the C library's calendar.
std::string UtcSeconds(CSessionLog::Clock::time_point time)
{
    const std::time_t seconds = CSessionLog::Clock::to_time_t(time);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", std::gmtime(&seconds));
    return text;
}

Strings Lines(const fs::path& file)
{
    std::ifstream stream(file);
    Strings lines;
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

Strings FileNames(const fs::path& folder)
{
    Strings names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::ranges::sort(names);
    return names;
}

// The name of the run that started that many seconds after kStart.
std::string RunName(int second)
{
    return "2024-05-01T12-31-" + std::string(second < 10 ? "0" : "") + std::to_string(second) +
           ".123Z.log";
}

}  // namespace

// The run's file is named after its start and begins with the given line; every later line has
// its own time, and the line breaks inside a text do not break the record.
TEST(SessionLog, WritesOneStampedLinePerRecordIntoAFileNamedAfterTheStart)
{
    const CScratchFolder scratch;
    const fs::path folder = scratch.Path() / "state" / "lumaro-update";
    const std::string before = UtcSeconds(CSessionLog::Clock::now());
    {
        CSessionLog log(folder, "Lumaro OS Update, release 111, build 245", kStart);
        EXPECT_EQ(log.GetFile(), folder / "2024-05-01T12-30-45.123Z.log");
        log.Write("status: first\r\nsecond\n\nthird\r\n");
        log.Write("outcome: done");
    }
    const Strings lines = Lines(folder / "2024-05-01T12-30-45.123Z.log");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "2024-05-01T12:30:45.123Z Lumaro OS Update, release 111, build 245");
    EXPECT_EQ(lines[1].substr(25), "status: first second third");
    EXPECT_EQ(lines[2].substr(25), "outcome: done");

    // The later lines carry the time they were written, in UTC as the first one; stamps of this
    // form sort as the times they stand for.
    for (const std::string& line : {lines[1], lines[2]}) {
        SCOPED_TRACE(line);
        EXPECT_TRUE(Mirlo::Test::StartsWithUtcStamp(line));
        EXPECT_LE(before, line.substr(0, 19));
        EXPECT_LE(line.substr(0, 19), UtcSeconds(CSessionLog::Clock::now()));
    }
}

// The folder keeps the newest runs by their names, which sort as the runs started, whatever
// order the files were made in; files of its own that are not runs' stay. A run whose clock lies
// behind the others' keeps its own file.
TEST(SessionLog, KeepsTheNewestRunsAndNothingElseOfItsOwn)
{
    const CScratchFolder scratch;
    const fs::path folder = scratch.Path();
    Mirlo::Test::WriteFile(folder / "notes.log", "kept");
    Mirlo::Test::WriteFile(folder / "2024-05-01T12-31-00.123Z.txt", "kept");
    fs::create_directory(folder / "older");

    std::vector<int> seconds(25);
    for (int second = 0; second < 25; ++second)
        seconds[second] = (second * 7) % 25;  // every second once, out of order
    for (const int second : seconds) {
        const CSessionLog run(folder, "run", kStart + 15s + std::chrono::seconds(second));
    }

    Strings expected;
    for (int second = 5; second < 25; ++second)
        expected.push_back(RunName(second));
    Strings kept = expected;
    kept.insert(kept.end(), {"2024-05-01T12-31-00.123Z.txt", "notes.log", "older"});
    std::ranges::sort(kept);
    EXPECT_EQ(FileNames(folder), kept);

    const CSessionLog late(folder, "run", kStart);
    EXPECT_TRUE(fs::exists(late.GetFile()));
    EXPECT_FALSE(fs::exists(folder / RunName(5)));
    EXPECT_EQ(
        std::ranges::count_if(FileNames(folder),
                              [](const std::string& name) { return name.ends_with("Z.log"); }),
        CSessionLog::kRunsKept);
}

// Two runs that start within the same millisecond get a file each, the later one named a
// millisecond on, so that it still sorts after the other.
TEST(SessionLog, GivesRunsOfTheSameMillisecondAFileEach)
{
    const CScratchFolder scratch;
    const CSessionLog first(scratch.Path(), "first", kStart);
    const CSessionLog second(scratch.Path(), "second", kStart);

    EXPECT_EQ(first.GetFile().filename(), "2024-05-01T12-30-45.123Z.log");
    EXPECT_EQ(second.GetFile().filename(), "2024-05-01T12-30-45.124Z.log");
    EXPECT_EQ(Lines(first.GetFile()), Strings{"2024-05-01T12:30:45.123Z first"});
    EXPECT_EQ(Lines(second.GetFile()), Strings{"2024-05-01T12:30:45.123Z second"});
}

// Without a folder to write in, the run keeps no log and goes on as if it did.
TEST(SessionLog, WithoutAFolderToWriteInKeepsNoLog)
{
    const CScratchFolder scratch;
    Mirlo::Test::WriteFile(scratch.Path() / "a-file", "not a folder");
    for (const fs::path& folder : {fs::path(), scratch.Path() / "a-file" / "lumaro-update"}) {
        SCOPED_TRACE(folder.string());
        CSessionLog log(folder, "run", kStart);
        log.Write("status: nowhere");
        EXPECT_TRUE(log.GetFile().empty());
    }
    EXPECT_EQ(Mirlo::Test::ReadFile(scratch.Path() / "a-file"), "not a folder");
    EXPECT_EQ(FileNames(scratch.Path()), Strings{"a-file"});
}

// A run named by a clock that was once far ahead must not outlive the present's runs: it is the
// first to go, and the newest of the others stay.
TEST(SessionLog, RemovesRunsNamedInTheFutureFirst)
{
    const CScratchFolder scratch;
    const fs::path folder = scratch.Path();
    const std::string future = "9999-12-31T23-59-59.999Z.log";
    Mirlo::Test::WriteFile(folder / future, "from a clock that was ahead");
    for (int second = 0; second < 20; ++second) {
        const CSessionLog run(folder, "run", kStart + 15s + std::chrono::seconds(second));
    }

    Strings expected;
    for (int second = 1; second < 20; ++second)
        expected.push_back(RunName(second));
    const CSessionLog present(folder, "run", kStart + 35s);
    expected.push_back(present.GetFile().filename().string());
    EXPECT_EQ(FileNames(folder), expected);
}

// Links planted at the names of the runs to come, to a file outside or to where none is yet, or
// files there: the log is a new file inside the folder all the same, or there is none when every
// name that would be tried is taken, and nothing outside is made or written.
TEST(SessionLog, NeverWritesThroughWhatIsPlantedForTheNextRuns)
{
    const CScratchFolder scratch;
    const fs::path folder = scratch.Path() / "lumaro-update";
    const fs::path outside = scratch.Path() / "outside";
    fs::create_directory(outside);
    Mirlo::Test::WriteFile(outside / "existing", "kept");
    struct Case {
        const char* what;
        int planted;  // at the names of the runs that start this many milliseconds on
        bool links;   // else files
        bool logged;
    } cases[] = {
        {"links at the next names", 50, true, true},
        {"files at the next names", 50, false, true},
        {"every name taken by links", 1000, true, false},
        {"every name taken by files", 1000, false, false},
    };
    bool linksPlanted = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder);
        fs::create_directory(folder);
        bool planted = true;
        fs::path last;
        for (int ms = 0; ms < c.planted && planted; ++ms) {
            char name[48];
            std::snprintf(name, sizeof name, "2024-05-01T12-30-%02d.%03dZ.log",
                          45 + (123 + ms) / 1000, (123 + ms) % 1000);
            const fs::path target =
                ms % 2 == 0 ? outside / "existing" : outside / ("dangling-" + std::to_string(ms));
            last = folder / name;
            if (c.links)
                planted = Mirlo::Test::PlantLink(target, last);
            else
                Mirlo::Test::WriteFile(last, "theirs");
        }
        if (!planted) {
            linksPlanted = false;
            continue;
        }
        CSessionLog log(folder, "run", kStart);
        log.Write("status: where?");
        if (c.logged) {
            EXPECT_EQ(log.GetFile().parent_path(), folder);
            EXPECT_GT(log.GetFile(), last);
            EXPECT_FALSE(Mirlo::Test::IsLink(log.GetFile()));
            EXPECT_EQ(Lines(log.GetFile()).size(), 2u);
        } else {
            EXPECT_TRUE(log.GetFile().empty());
        }
        EXPECT_EQ(FileNames(outside), Strings{"existing"});
        EXPECT_EQ(Mirlo::Test::ReadFile(outside / "existing"), "kept");
    }
    if (!linksPlanted)
        GTEST_SKIP() << "this system made no link for this user: only planted files were tried";
}

#ifndef _WIN32
// The logs are the user's to read alone: a new folder is made so, one of the user's that is open
// to others is closed, and a folder that is a link or another user's is passed over.
TEST(SessionLog, KeepsItsFolderAndFilesToTheUser)
{
    using enum fs::perms;
    const CScratchFolder scratch;
    const fs::path made = scratch.Path() / "state" / "lumaro-update";
    const fs::path open = scratch.Path() / "open";
    fs::create_directory(open);
    fs::permissions(open, owner_all | group_read | group_exec | others_read | others_exec);
    const fs::path target = scratch.Path() / "target";
    fs::create_directory(target);
    fs::create_directory_symlink(target, scratch.Path() / "link");
    for (const fs::path& folder : {made, open}) {
        SCOPED_TRACE(folder.string());
        const CSessionLog log(folder, "run", kStart);
        ASSERT_FALSE(log.GetFile().empty());
        EXPECT_EQ(fs::status(folder).permissions(), owner_all);
        EXPECT_EQ(fs::status(log.GetFile()).permissions(), owner_read | owner_write);
    }

    const CSessionLog throughLink(scratch.Path() / "link", "run", kStart);
    EXPECT_TRUE(throughLink.GetFile().empty());
    EXPECT_TRUE(fs::is_empty(target));

    if (geteuid() != 0)
        GTEST_SKIP() << "only root can give a folder to another user";
    const fs::path theirs = scratch.Path() / "theirs";
    fs::create_directory(theirs);
    ASSERT_EQ(chown(theirs.c_str(), 65534, 65534), 0);
    const CSessionLog inTheirs(theirs, "run", kStart);
    EXPECT_TRUE(inTheirs.GetFile().empty());
    EXPECT_TRUE(fs::is_empty(theirs));
}
#endif
