#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string_view>

// What one run of the program did, for the maker's support to read: a text file of the run's own
// in a folder that keeps the files of the last kRunsKept runs. Files are named after the run's
// start (UTC), so that their names sort as the runs started; every line begins with its time.
//
// The folder and the files are the user's alone. A file is always a new one at its own name: a
// name that is taken, by a link too, is never written through, and the run takes the next free
// one or keeps no log. A run named after the present (by a clock that was set wrong for a while)
// is the first to go.
//
// Writing never fails the program: a folder that cannot be made or written, or that is a link or
// another user's, leaves the run without a log, and a line that cannot be written is lost.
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

    // Lets go of the run's file, for an end of the program that skips its teardown; later lines
    // are lost.
    void End() { m_stream.reset(); }

    // The run's file; empty when the run keeps no log.
    const std::filesystem::path& GetFile() const { return m_file; }

private:
    void WriteLine(Clock::time_point time, std::string_view text);

    struct CloseFile {
        void operator()(std::FILE* stream) const { std::fclose(stream); }
    };

    std::filesystem::path m_file;
    std::unique_ptr<std::FILE, CloseFile> m_stream;
};
