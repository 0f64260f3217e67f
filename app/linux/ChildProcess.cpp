/*
 * Starts a program with posix_spawn in a given working folder and blocks until it ends, returning
 * its exit status or -1 for any failure on the way.
 */
#include "app/ChildProcess.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

extern char** environ;

int RunAndWait(const std::vector<std::string>& arguments,
               const std::filesystem::path& workingFolder)
{
    if (arguments.empty())
        return -1;
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    // posix_spawn, not fork: the GUI and USB threads hold locks that a forked copy would inherit.
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return -1;
    pid_t child = 0;
    // The chdir action applies only in the child; if it cannot be added, nothing is spawned.
    int spawned = posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
    if (spawned == 0)
        spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;

    int status = 0;
    // A wait interrupted by a signal is retried; any other error gives -1.
    while (waitpid(child, &status, 0) == -1) {
        if (errno != EINTR)
            return -1;
    }
    // A child killed by a signal also gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
