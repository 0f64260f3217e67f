#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Mirlo::USB {

// Every outcome the USB transport can report. The numbers travel inside events and are mapped to
// port error codes, so they are fixed; 20 to 32 are unused.
enum class USBResultCode : int32_t {
    Success = 0,
    OpenFailed = 1,
    AlreadyOpened = 2,
    BulkReadCancelled = 3,
    BulkWriteCancelled = 4,
    ReadAlreadyPending = 5,
    InterruptReadCancelled = 6,
    BulkReadFailed = 7,
    BulkWriteFailed = 8,
    InterruptReadFailed = 9,
    InternalError = 10,
    NoMatchingOverlapped = 11,
    UndefinedProductType = 12,
    DeviceNotSupported = 13,
    PostMessageFailed = 14,
    WaitFailed = 15,
    BuildDeviceListFailed = 16,
    RegisterEventFailed = 17,
    UnregisterEventFailed = 18,
    CompletionPortFailed = 19,
    UnknownError = 33,
    NoResult = 34,
};

// A result code with the operating system's error number captured where the failure happened
// (0 when there is none), and the USB back-end's own words on the cause or on what the user can do
// about it, when it has any (text that lives as long as the program). A record that no operation
// has filled yet says "no result".
struct USBResult {
    constexpr USBResult() = default;
    constexpr USBResult(USBResultCode resultCode, int32_t error = 0, std::string_view why = {})
        : code(resultCode)
        , systemError(error)
        , explanation(why)
    {
    }

    USBResultCode code = USBResultCode::NoResult;
    int32_t systemError = 0;
    std::string_view explanation;

    friend bool operator==(const USBResult&, const USBResult&) = default;
};

// The text the user sees for a result; codes that concern a system call end with the operating
// system's own message for the error number. Keeps no state, so any thread may call it.
std::string GetResultText(const USBResult& result);

}  // namespace Mirlo::USB
