#pragma once

#include <filesystem>
#include <string>
#include <vector>

// Starting programs, the POSIX way.

// Runs arguments[0] (a full path; the search path is not looked at) with those arguments in the
// working folder, and waits until it has ended. Its exit status, or -1 when it could not be started
// or did not end normally.
int RunAndWait(const std::vector<std::string>& arguments,
               const std::filesystem::path& workingFolder);
