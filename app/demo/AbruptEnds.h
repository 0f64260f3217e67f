#pragma once

#include <filesystem>
#include <functional>

// The ends of a demo run that skip the program's own teardown: its time limit, and SIGINT and
// SIGTERM. Each removes the simulated computer first and then ends the process at once, from a
// thread of its own, which a wedged GUI thread cannot hold up.
namespace AbruptEnds {

// The simulated computer, to be removed on such an end.
void RemoveOnAbruptEnd(const std::filesystem::path& folder);

// What the GUI thread does first on such an end, if it answers within a second: let go of the
// files that it holds open in the simulated computer, which Windows cannot remove while they are.
void LetGoFirst(std::function<void()> onGuiThread);

// Ends the process with exit code 3 after that long.
void ArmTimeLimit(int seconds);

// SIGINT and SIGTERM then end the process by the same signal, as they would have. Their handler
// only writes the signal's number into a pipe; the thread that reads it does the rest. (A program
// of the Windows GUI subsystem gets neither.)
void HandleEndSignals();

}  // namespace AbruptEnds
