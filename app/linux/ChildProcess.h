#pragma once

#include <filesystem>
#include <string>
#include <vector>

// Starting programs and folders for them, the POSIX way.

// A new folder "<prefix>XXXXXX" inside parent, readable and writable by this user only; empty when
// none could be made.
std::filesystem::path CreatePrivateFolder(const std::filesystem::path& parent,
                                          const std::string& prefix);

// Runs arguments[0] (a full path; the search path is not looked at) with those arguments in the
// working folder, and waits until it has ended. Its exit status, or -1 when it could not be started
// or did not end normally.
int RunAndWait(const std::vector<std::string>& arguments,
               const std::filesystem::path& workingFolder);
