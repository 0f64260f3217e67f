#pragma once

#include <cstdio>
#include <filesystem>

// What the session log needs of the file system beyond the standard library: a folder closed to
// other users, and a file that is new, made where its name says and nowhere a link leads. One
// implementation per system.
namespace SessionLogFiles {

// Makes the folder when it is missing, closed to other users, and closes an existing one of this
// user's that is open to others. False when it is not a folder of this user's, or a link: a log
// there could be read, or sent elsewhere, by someone else.
bool PrepareFolder(const std::filesystem::path& folder);

struct NewFile {
    std::FILE* stream = nullptr;  // the caller's to close; null when none was made
    bool nameTaken = false;       // by a file, folder or link, which is left as it is
};

// A new file at the path, for this user alone to read and write, opened for writing.
NewFile Create(const std::filesystem::path& file);

}  // namespace SessionLogFiles
