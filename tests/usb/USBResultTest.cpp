/*
 * Checks the text that GetResultText builds for each USBResultCode, with and without a system
 * error number and a back-end explanation. It also checks the defaults of an unfilled USBResult,
 * and that an XUSBException can be caught as a std::exception and keeps its result when copied.
 * The table drives the first test: the expected text for each row is its fixed text, plus the
 * platform's SystemErrorText for the row's number when withSystemText is set.
 */
#include "usb/USBException.h"
#include "usb/USBResult.h"
#include "usb/platform/SystemErrorText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Mirlo::USB::GetResultText;
using Mirlo::USB::USBResult;
using Mirlo::USB::USBResultCode;
using Mirlo::USB::XUSBException;

// The error numbers are any of the system's: the texts are whatever the system says of them.
struct TextCase {
    // Raw value cast to USBResultCode, so values with no named code can be tried: 20, 26, 32, 34,
    // 35, -1 and 1000 all expect "Unknown result", while 33 expects "Unknown error".
    int32_t code;
    int32_t systemError;
    const char* text;
    bool withSystemText;  // the text ends with the operating system's message for the error
};

// A nonzero system number does not always reach the text: code 2 with 13, or 20 with 5, gives only
// the fixed text.
const TextCase kTextCases[] = {
    {0, 0, "Success", false},
    {1, 5, "Unable to open device: ", true},
    {2, 13, "Device already opened by another application", false},
    {3, 0, "Bulk pipe read cancelled", false},
    {4, 0, "Bulk pipe write cancelled", false},
    {5, 0, "Unable to start an async bulk read: A read already sent out", false},
    {6, 0, "Interrupt pipe read cancelled", false},
    {7, 19, "Bulk pipe read failed: ", true},
    {8, 0, "Bulk pipe write failed: ", true},
    {9, 32, "Interrupt pipe read failed: ", true},
    {10, 0, "Unknown internal error", false},
    {11, 0, "No matching overlapped structure", false},
    {12, 0, "Undefined product type", false},
    {13, 0, "Device not supported", false},
    {14, 11, "PostMessage failed: ", true},
    {15, 22, "WaitForMultiple failed: ", true},
    {16, 2, "BuildDeviceList failed: ", true},
    {17, 9, "RegisterEvent failed: ", true},
    {18, 9, "UnregisterEvent failed: ", true},
    {19, 24, "Unable to create IOCompletionPort: ", true},
    {20, 5, "Unknown result", false},
    {26, 0, "Unknown result", false},
    {32, 0, "Unknown result", false},
    {33, 5, "Unknown error", false},
    {34, 0, "Unknown result", false},
    {35, 0, "Unknown result", false},
    {-1, 0, "Unknown result", false},
    {1000, 0, "Unknown result", false},
};

TEST(USBResultText, EveryCodeHasItsText)
{
    for (const TextCase& c : kTextCases) {
        // All rows share one EXPECT, so the trace tags each failure with the row's code.
        SCOPED_TRACE(c.code);
        std::string expected = c.text;
        if (c.withSystemText) {
            expected += Mirlo::USB::Platform::SystemErrorText(c.systemError);
        }
        EXPECT_EQ(GetResultText({USBResultCode{c.code}, c.systemError}), expected);
    }
}

// The back-end's own words follow the system's text, or stand alone when there is no error number.
TEST(USBResultText, TheBackEndsExplanationFollowsTheSystemsText)
{
    const std::string_view why = "Plug it in again";
    // With a system number, the explanation follows the system's text after ". ". With 0 it
    // follows the fixed text directly. For AlreadyOpened, both the number and the explanation are
    // left out.
    EXPECT_EQ(GetResultText({USBResultCode::OpenFailed, 13, why}),
              "Unable to open device: " + Mirlo::USB::Platform::SystemErrorText(13) +
                  ". Plug it in again");
    EXPECT_EQ(GetResultText({USBResultCode::BuildDeviceListFailed, 0, why}),
              "BuildDeviceList failed: Plug it in again");
    EXPECT_EQ(GetResultText({USBResultCode::AlreadyOpened, 13, why}),
              "Device already opened by another application");
}

TEST(USBResultText, UnfilledRecordIsNoResult)
{
    // A default-constructed USBResult must read as NoResult with system error 0.
    const USBResult unfilled;
    EXPECT_EQ(unfilled.code, USBResultCode::NoResult);
    EXPECT_EQ(unfilled.systemError, 0);
    EXPECT_EQ(GetResultText(unfilled), "Unknown result");
}

TEST(XUSBExceptionTest, CarriesItsResultAsAStandardException)
{
    const USBResult busy{USBResultCode::AlreadyOpened, 13};
    try {
        throw XUSBException(busy);
    } catch (const std::exception& caught) {
        // The exception is caught through its std::exception base. The cast recovers the derived
        // type, and the copy shows that copying keeps the result.
        const auto* usb = dynamic_cast<const XUSBException*>(&caught);
        ASSERT_NE(usb, nullptr);
        const XUSBException copy = *usb;
        EXPECT_EQ(copy.GetResult(), busy);
    }
}

}  // namespace
