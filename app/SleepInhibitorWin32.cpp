#include "app/SleepInhibitor.h"

#include <windows.h>

// The execution state belongs to the GUI thread, which owns the window and this object.
void CSleepInhibitor::Allow(bool allow)
{
    SetThreadExecutionState(allow ? ES_CONTINUOUS : ES_CONTINUOUS | ES_SYSTEM_REQUIRED);
}
