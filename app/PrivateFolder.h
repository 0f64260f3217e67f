#pragma once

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
