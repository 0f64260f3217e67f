#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

// Folders for files that no other user may read or change before they are used: the carried
// driver installer, the demo's simulated computer. One implementation per system.

// The user's folder for temporary files.
std::filesystem::path TemporaryFolder();

// A new folder "<prefix>" plus a few random characters inside parent, that only this user can
// read and write, with a name no one could have taken before; empty when none could be made.
std::filesystem::path CreatePrivateFolder(const std::filesystem::path& parent,
                                          const std::string& prefix);

// A private folder, held open from when it is taken until it is let go, so that files are made
// in the very folder that was checked, and whether its path still leads there can be told before
// anything in it is trusted. Removed with everything in it when let go, if it is still in place.
class CPrivateFolder {
public:
    // Takes the folder at path, which must be this user's own and closed to everyone else;
    // IsHeld() is false otherwise, and nothing is made or removed.
    explicit CPrivateFolder(std::filesystem::path path);
    ~CPrivateFolder();

    CPrivateFolder(const CPrivateFolder&) = delete;
    CPrivateFolder& operator=(const CPrivateFolder&) = delete;

    bool IsHeld() const;
    const std::filesystem::path& Path() const { return m_path; }

    // Makes a new file of that name in the folder, runnable by its owner alone, with all of the
    // bytes. A name that is taken, by a link too, is neither followed nor overwritten. False
    // unless every step succeeded.
    bool CreateProgram(const std::string& name, const void* data, std::size_t size);

    // Whether the path still leads to the folder that was taken: false once it was renamed away,
    // removed or replaced.
    bool IsInPlace() const;

private:
    std::filesystem::path m_path;
#ifdef _WIN32
    void* m_handle;
#else
    int m_descriptor;
#endif
};
