#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string_view>

// What one run of the program did, for the maker's support to read: a text file of the run's own
// in a folder that keeps the files of the last kRunsKept runs. Files are named after the run's
// start (UTC), so that their names sort as the runs started; every line begins with its time.
//
// Writing never fails the program: a folder that cannot be made or written leaves the run
// without a log, and a line that cannot be written is lost.
class CSessionLog {
public:
    using Clock = std::chrono::system_clock;

    static constexpr std::size_t kRunsKept = 20;

    // Starts the run's file in the folder with its first line, and removes the files of older
    // runs beyond the kept number. An empty folder: the run keeps no log.
    CSessionLog(const std::filesystem::path& folder, std::string_view firstLine,
                Clock::time_point start = Clock::now());

    CSessionLog(const CSessionLog&) = delete;
    CSessionLog& operator=(const CSessionLog&) = delete;

    // One line, on the disk when this returns; line breaks inside the text become spaces.
    void Write(std::string_view text);

    // The run's file; empty when the run keeps no log.
    const std::filesystem::path& GetFile() const { return m_file; }

private:
    void WriteLine(Clock::time_point time, std::string_view text);

    std::filesystem::path m_file;
    std::ofstream m_stream;
};
