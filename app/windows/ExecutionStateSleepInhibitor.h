#pragma once

#include "app/SleepInhibitor.h"

#include <windows.h>

// Keeps the computer awake through the thread execution state of the thread that asks, the GUI
// thread: the system stays awake while that state asks for it, or until the process ends.
class CExecutionStateSleepInhibitor : public ISleepInhibitor {
public:
    using SetExecutionState = EXECUTION_STATE(WINAPI*)(EXECUTION_STATE);

    explicit CExecutionStateSleepInhibitor(SetExecutionState setState = &SetThreadExecutionState);
    ~CExecutionStateSleepInhibitor() override;

    void Allow(bool allow) override;

private:
    SetExecutionState m_setState;
    bool m_keepingAwake = false;
};
