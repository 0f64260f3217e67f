/*
 * Adds up the update's designed waits and writes an UpdateTimes as one line with the computer's
 * share.
 */
#include "app/demo/UpdateTimes.h"

#include "update/ITProtocol.h"
#include "usb/USBMan.h"

#include <cstdio>

std::chrono::milliseconds FixedWaitsOfUpdate()
{
    constexpr int kReturnsToTheBus = 2;
    // Two scan settles, one per return of the Lumaro to the bus, plus the protocol's settle after
    // erasing, summed as milliseconds.
    return kReturnsToTheBus * Mirlo::USB::ScanTiming{}.settle +
           std::chrono::milliseconds(CITProtocol::kSettleAfterEraseMs);
}

std::string Describe(const UpdateTimes& times)
{
    // snprintf truncates any output longer than 399 characters.
    char text[400];
    std::snprintf(text, sizeof text,
                  "the update took %.2f s: the simulated Lumaro was busy for %.2f s (answers, "
                  "erases, writes, reboots), the update's fixed waits took %.2f s (a device scan "
                  "after each return of the Lumaro, the settling after erasing), the computer's "
                  "own share was %.2f s (%.1f%%)",
                  times.total.count(), times.instrument.count(), times.fixedWaits.count(),
                  times.Host().count(), 100 * times.Host().count() / times.total.count());
    return text;
}
