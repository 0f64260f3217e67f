#pragma once

#include <filesystem>

#ifdef _WIN32
#include <windows.h>
#endif

namespace Mirlo::Test {

// Whether a symbolic link is at the path, wherever it leads. The standard library does not tell
// on Windows.
inline bool IsLink(const std::filesystem::path& path)
{
#ifdef _WIN32
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
#else
    return std::filesystem::is_symlink(path);
#endif
}

// A symbolic link at `at` that leads to target, as another user would plant one; false where this
// system makes none for this user. Windows makes links only for administrators or in developer
// mode, and Wine reports a link made and makes nothing: what is at the name tells.
inline bool PlantLink(const std::filesystem::path& target, const std::filesystem::path& at)
{
#ifdef _WIN32
    CreateSymbolicLinkW(at.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
    return IsLink(at);
#else
    std::error_code error;
    std::filesystem::create_symlink(target, at, error);
    return !error;
#endif
}

}  // namespace Mirlo::Test
