#pragma once

#include <string>
#include <utility>

// Keeps the computer from going to sleep while an instrument's flash is being written: a sleep
// in the middle would leave the instrument without an operating system. Failure to keep it awake
// is silent; the update runs all the same.
class CSleepInhibitor {
public:
    // who: the program as the system names it to the user when something asks why it cannot sleep.
    explicit CSleepInhibitor(std::string who) : m_who(std::move(who)) {}
    ~CSleepInhibitor() { Allow(true); }
    CSleepInhibitor(const CSleepInhibitor&) = delete;
    CSleepInhibitor& operator=(const CSleepInhibitor&) = delete;

    // false keeps the computer awake until Allow(true) or destruction; repeating either is
    // harmless.
    void Allow(bool allow);

private:
    std::string m_who;
#ifndef _WIN32
    int m_lock = -1;  // logind's inhibitor lock: held while this descriptor is open
#endif
};
