#pragma once

namespace Mirlo::USB::Platform {

// Raises the calling thread above normal priority, so that the workers that collect completions are
// not starved by the GUI. Where the system grants this user no such priority the thread stays as it
// is, without a word. One implementation per system.
void RaiseThreadPriority();

}  // namespace Mirlo::USB::Platform
