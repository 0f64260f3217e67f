#include "app/SessionLog.h"

#include "app/SessionLogFiles.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

// A run's file name: its start in UTC, as in "2024-05-01T12-30-45.123Z.log"; '0' stands for any
// digit. Colons are left out: Windows takes none in a file name.
constexpr std::string_view kRunFilePattern = "0000-00-00T00-00-00.000Z.log";

// "2024-05-01T12:30:45.123Z", with the given character between hours, minutes and seconds.
std::string Stamp(CSessionLog::Clock::time_point time, char separator)
{
    const auto exact = floor<milliseconds>(time);
    const auto day = floor<days>(exact);
    const year_month_day date{day};
    const hh_mm_ss timeOfDay{exact - day};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d%c%02d%c%02d.%03dZ",
                  static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()), static_cast<int>(timeOfDay.hours().count()),
                  separator, static_cast<int>(timeOfDay.minutes().count()), separator,
                  static_cast<int>(timeOfDay.seconds().count()),
                  static_cast<int>(timeOfDay.subseconds().count()));
    return text;
}

fs::path RunFileName(CSessionLog::Clock::time_point start)
{
    return Stamp(start, '-') + ".log";
}

// Compared in the system's own characters: a name in the folder need not convert to ours.
bool IsRunFile(const fs::path& path)
{
    const fs::path name = path.filename();
    return std::ranges::equal(name.native(), kRunFilePattern, [](auto actual, char pattern) {
        return pattern == '0' ? actual >= '0' && actual <= '9' : actual == pattern;
    });
}

// Leaves the current run and the newest of the others, so that kRunsKept remain. Runs named after
// the present were named by a clock that was ahead: they count as the oldest, rather than as runs
// yet to come that would keep the present's from being kept. Their files' times are no better a
// guide, as the same clock set them.
void RemoveOldRuns(const fs::path& folder, const fs::path& current, const fs::path& present)
{
    std::vector<fs::path> others;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        if (entry->path() != current && IsRunFile(entry->path()))
            others.push_back(entry->path());
    }
    // Oldest first: the runs named after the present, then the rest by their names.
    std::ranges::sort(others, [&present](const fs::path& a, const fs::path& b) {
        const bool aLater = a.filename() > present;
        const bool bLater = b.filename() > present;
        return aLater != bLater ? aLater : a < b;
    });
    const std::size_t othersKept = CSessionLog::kRunsKept - 1;
    for (std::size_t oldest = 0; oldest + othersKept < others.size(); ++oldest)
        fs::remove(others[oldest], error);
}

// A run of line breaks becomes one space; none is left at either end.
std::string OneLine(std::string_view text)
{
    std::string line;
    bool broken = false;
    for (const char c : text) {
        if (c == '\r' || c == '\n') {
            broken = !line.empty();
            continue;
        }
        if (broken)
            line += ' ';
        broken = false;
        line += c;
    }
    return line;
}

}  // namespace

CSessionLog::CSessionLog(const fs::path& folder, std::string_view firstLine,
                         Clock::time_point start)
{
    if (folder.empty())
        return;
    if (!SessionLogFiles::PrepareFolder(folder))
        return;
    // A run that started in the same millisecond as another takes the next free name, which
    // still sorts after the other's. Names taken in bulk (links planted for the runs to come)
    // leave the run without a log rather than send it on for ever.
    constexpr int kNamesTried = 1000;
    fs::path file;
    for (int tried = 0; tried < kNamesTried && !m_stream; ++tried) {
        file = folder / RunFileName(start + milliseconds(tried));
        const SessionLogFiles::NewFile created = SessionLogFiles::Create(file);
        if (!created.nameTaken && created.stream == nullptr)
            return;
        m_stream.reset(created.stream);
    }
    if (!m_stream)
        return;
    m_file = file;
    RemoveOldRuns(folder, m_file, RunFileName(std::max(Clock::now(), start)));
    WriteLine(start, firstLine);
}

void CSessionLog::Write(std::string_view text)
{
    WriteLine(Clock::now(), text);
}

void CSessionLog::WriteLine(Clock::time_point time, std::string_view text)
{
    if (!m_stream)
        return;
    // A line that failed (a full disk) must not keep the later ones from trying.
    std::clearerr(m_stream.get());
    const std::string line = Stamp(time, ':') + ' ' + OneLine(text) + '\n';
    std::fwrite(line.data(), 1, line.size(), m_stream.get());
    std::fflush(m_stream.get());
}
