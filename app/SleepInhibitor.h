#pragma once

// Keeps the computer from going to sleep while an instrument's flash is being written: a sleep
// in the middle would leave the instrument without an operating system. Failure to keep it awake
// is silent; the update runs all the same.
class ISleepInhibitor {
public:
    virtual ~ISleepInhibitor() = default;

    // false keeps the computer awake until Allow(true) or destruction; repeating either is
    // harmless.
    virtual void Allow(bool allow) = 0;
};
