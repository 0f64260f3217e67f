#pragma once

#include <filesystem>
#include <string>
#include <vector>

// Starting programs and folders for them, the POSIX way.

// The folder for temporary files: the first of the variables that the standard library looks at
// (TMPDIR, TMP, TEMP, TEMPDIR) that holds an absolute path, else /tmp. A relative one is passed
// over: it names another folder for a program started in another working folder.
std::filesystem::path TemporaryFolder();

// A new folder "<prefix>XXXXXX" inside parent, readable and writable by this user only; empty when
// none could be made.
std::filesystem::path CreatePrivateFolder(const std::filesystem::path& parent,
                                          const std::string& prefix);

// Runs arguments[0] (a full path; the search path is not looked at) with those arguments in the
// working folder, and waits until it has ended. Its exit status, or -1 when it could not be started
// or did not end normally.
int RunAndWait(const std::vector<std::string>& arguments,
               const std::filesystem::path& workingFolder);
