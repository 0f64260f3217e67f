/*
 * Checks that system error text comes out as one sentence. AsSentence must remove line breaks and
 * trailing whitespace. SystemErrorText must give non-empty text with neither, for several error
 * codes.
 */
#include "usb/platform/SystemErrorText.h"
#include "usb/platform/SystemTextSentence.h"
#include "usb/platform/TimedOutError.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using Mirlo::USB::Platform::AsSentence;
using Mirlo::USB::Platform::SystemErrorText;

TEST(SystemTextSentence, DropsLineBreaksAndTrailingSpaces)
{
    struct Case {
        const char* text;
        const char* sentence;
    } cases[] = {
        {"The semaphore timeout period has expired.\r\n",
         "The semaphore timeout period has expired."},
        {"Input/output error", "Input/output error"},
        {"Access is denied.  \t\n", "Access is denied."},
        {"A long message\r\nbroken into lines.\r\n", "A long message broken into lines."},
        {"Ends in a space \r\nthen a break", "Ends in a space then a break"},
        {"\r\n", ""},
        {"", ""},
    };
    // Line breaks inside the text become a single space, even after a trailing space, and all
    // whitespace at the end is dropped, so "\r\n" alone gives "".
    for (const Case& c : cases)
        EXPECT_EQ(AsSentence(c.text), c.sentence) << c.text;
}

// The system's own words, whichever system this is: 5 and 13 are access denied on one or the
// other, 2 a missing file, 121 the semaphore time-out on Windows.
TEST(SystemErrorText, IsOneSentenceWithoutTrailingSpace)
{
    // TimedOutError() comes from the platform, so the list covers the time-out code of whichever
    // system runs the test.
    for (int32_t error : {Mirlo::USB::Platform::TimedOutError(), 2, 5, 13, 121}) {
        const std::string text = SystemErrorText(error);
        SCOPED_TRACE(error);
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
        EXPECT_NE(text.back(), ' ') << text;
        EXPECT_NE(text.back(), '\t') << text;
    }
}
