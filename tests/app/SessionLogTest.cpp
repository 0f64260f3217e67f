#include "app/SessionLog.h"
#include "tests/app/ScratchFolder.h"
#include "tests/support/UtcStamp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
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
