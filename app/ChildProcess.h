#pragma once

#include <filesystem>
#include <string>
#include <vector>

// Starting a program and waiting for it, the system's way. One implementation per system.

// Runs arguments[0] (a full path; the search path is not looked at) with those arguments in the
// working folder, and waits until it has ended. Its exit status, or -1 when it could not be started
// or did not end normally.
int RunAndWait(const std::vector<std::string>& arguments,
               const std::filesystem::path& workingFolder);
