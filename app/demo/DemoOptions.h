#pragma once

#include <span>
#include <string>
#include <string_view>

// How fast the simulated Lumaro works: at once (reboots still take it off the bus long enough for
// the computer to notice), or about as fast as the real instrument.
enum class DemoTiming {
    Instant,
    Realistic
};

// What the demo simulates and whether anyone is at the keyboard.
struct DemoOptions {
    std::string scenario = "normal";  // one of the simulated Lumaro's named scenarios
    DemoTiming timing = DemoTiming::Realistic;
    // Presses Update itself, waits for the outcome, saves a screenshot, exits with a status.
    bool unattended = false;
    std::string screenshot = "lumaro-update-demo.png";
    // Unattended: also the window halfway through the transfer; none when empty.
    std::string transferScreenshot;
    int timeLimitSeconds = 120;  // unattended: the run ends by then, whatever happens
    // A firmware package file that stands in for the carried one; none when empty.
    std::string packageFile;
    // Where the session's USB is recorded; none when empty.
    std::string captureFile;
    // The window's language; the desktop's when empty.
    std::string language;
};

// The command line read: the options, or that help was asked for, or why it is refused.
struct DemoCommandLine {
    DemoOptions options;
    bool helpWanted = false;
    std::string error;  // not empty: refused
};

// arguments: without the program's name.
DemoCommandLine ParseDemoCommandLine(std::span<const char* const> arguments);
std::string DemoUsage(std::string_view program);
