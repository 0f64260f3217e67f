#pragma once

#include "app/PrivateFolder.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace Mirlo::Test {

// A private folder for one test, removed with everything in it afterwards.
class CScratchFolder {
public:
    CScratchFolder()
        : m_path(CreatePrivateFolder(std::filesystem::temp_directory_path(), "lumaro-test-"))
    {
    }
    // As far as the system lets go of its files: Windows keeps a program's file a moment after
    // the program has ended.
    ~CScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

inline std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

inline void WriteFile(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

}  // namespace Mirlo::Test
