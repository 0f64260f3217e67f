#include "app/SessionLogFiles.h"

// Without a way to make a folder and a file for this user alone, the program runs without a log.
namespace SessionLogFiles {

bool PrepareFolder(const std::filesystem::path&)
{
    return false;
}

NewFile Create(const std::filesystem::path&)
{
    return {};
}

}  // namespace SessionLogFiles
