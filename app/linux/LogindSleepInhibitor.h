#pragma once

#include "app/SleepInhibitor.h"
#include "system/linux/LogindBus.h"

#include <string>

// Keeps the computer awake with a "block" lock of logind's on sleep and idle, taken on the system
// bus when asked for and given back when allowed again. Without logind nothing is held.
class CLogindSleepInhibitor : public ISleepInhibitor {
public:
    // who: the program as logind names it to the user when something asks why it cannot sleep.
    explicit CLogindSleepInhibitor(std::string who);

    void Allow(bool allow) override;

private:
    std::string m_who;
    Lumaro::Linux::CInhibitorLock m_lock;
};
