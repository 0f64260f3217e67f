#include "app/PrivateFolder.h"

#include <windows.h>

#include <array>
#include <random>

std::filesystem::path TemporaryFolder()
{
    std::array<wchar_t, MAX_PATH + 1> folder{};
    const DWORD length = GetTempPathW(static_cast<DWORD>(folder.size()), folder.data());
    if (length == 0 || length > folder.size())
        return {};
    return std::filesystem::path(folder.data(), folder.data() + length);
}

std::filesystem::path CreatePrivateFolder(const std::filesystem::path& parent,
                                          const std::string& prefix)
{
    if (parent.empty())
        return {};
    // The folder inherits the user's temporary folder's rights (the user, the system and the
    // administrators). A name that exists already is never taken over: another one is drawn.
    constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device entropy;
    std::uniform_int_distribution<std::size_t> letter(0, sizeof kLetters - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = prefix;
        for (int i = 0; i < 8; ++i)
            name += kLetters[letter(entropy)];
        const std::filesystem::path folder = parent / name;
        if (CreateDirectoryW(folder.c_str(), nullptr))
            return folder;
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            return {};
    }
    return {};
}
