#pragma once

#include <chrono>
#include <string>

// An update as the demo times it, from the press of Update to "Update completed successfully.":
// how much of it the simulated Lumaro spent on its own (answering, erasing, writing, rebooting),
// how much the update road waits by design, and the rest, which is the computer's own share.
struct UpdateTimes {
    using Seconds = std::chrono::duration<double>;

    Seconds total;
    Seconds instrument;
    Seconds fixedWaits;

    Seconds Host() const { return total - instrument - fixedWaits; }
};

// What the road waits by design beside the instrument's own time, with the product's timings:
// the device scan that follows each of the instrument's two returns to the bus (the scans after
// it left run while it is away), and the settling after the last sector was erased.
std::chrono::milliseconds FixedWaitsOfUpdate();

// One line, in seconds, with the computer's share in per cent of the whole.
std::string Describe(const UpdateTimes& times);
