/*
 * Builds the message the user reads for a USB result. GetResultText picks a fixed phrase for each
 * code. For codes tied to a system call, it hands a prefix to WithSystemText, which adds the
 * operating system's message for the error number and the back-end's explanation, if any.
 */
#include "usb/USBResult.h"

#include "usb/platform/SystemErrorText.h"

namespace Mirlo::USB {

namespace {

// Joins the prefix, the system message and the explanation. The system message is left out only
// when the error number is 0 and an explanation exists, so that explanation follows the prefix
// directly.
std::string WithSystemText(const char* prefix, const USBResult& result)
{
    std::string text = prefix;
    if (result.systemError != 0 || result.explanation.empty())
        text += Platform::SystemErrorText(result.systemError);
    // The separator goes in only after a system message. Error 5 with explanation "x" gives the
    // prefix, the text for 5, ". " and "x". Error 0 with "x" gives the prefix and then "x".
    if (!result.explanation.empty())
        text.append(result.systemError != 0 ? ". " : "").append(result.explanation);
    return text;
}

}  // namespace

std::string GetResultText(const USBResult& result)
{
    // Codes with no system call behind them return a fixed phrase and ignore both the error number
    // and the explanation.
    switch (result.code) {
    case USBResultCode::Success: return "Success";
    case USBResultCode::OpenFailed: return WithSystemText("Unable to open device: ", result);
    case USBResultCode::AlreadyOpened: return "Device already opened by another application";
    case USBResultCode::BulkReadCancelled: return "Bulk pipe read cancelled";
    case USBResultCode::BulkWriteCancelled: return "Bulk pipe write cancelled";
    case USBResultCode::ReadAlreadyPending:
        return "Unable to start an async bulk read: A read already sent out";
    case USBResultCode::InterruptReadCancelled: return "Interrupt pipe read cancelled";
    case USBResultCode::BulkReadFailed: return WithSystemText("Bulk pipe read failed: ", result);
    case USBResultCode::BulkWriteFailed: return WithSystemText("Bulk pipe write failed: ", result);
    case USBResultCode::InterruptReadFailed:
        return WithSystemText("Interrupt pipe read failed: ", result);
    case USBResultCode::InternalError: return "Unknown internal error";
    case USBResultCode::NoMatchingOverlapped: return "No matching overlapped structure";
    case USBResultCode::UndefinedProductType: return "Undefined product type";
    case USBResultCode::DeviceNotSupported: return "Device not supported";
    case USBResultCode::PostMessageFailed: return WithSystemText("PostMessage failed: ", result);
    case USBResultCode::WaitFailed: return WithSystemText("WaitForMultiple failed: ", result);
    case USBResultCode::BuildDeviceListFailed:
        return WithSystemText("BuildDeviceList failed: ", result);
    case USBResultCode::RegisterEventFailed:
        return WithSystemText("RegisterEvent failed: ", result);
    case USBResultCode::UnregisterEventFailed:
        return WithSystemText("UnregisterEvent failed: ", result);
    case USBResultCode::CompletionPortFailed:
        return WithSystemText("Unable to create IOCompletionPort: ", result);
    case USBResultCode::UnknownError: return "Unknown error";
    case USBResultCode::NoResult: break;
    }
    // Reached for NoResult and for any value cast into the enum that has no case, such as 20 to
    // 32.
    return "Unknown result";
}

}  // namespace Mirlo::USB
