/*
 * Turns a system message into one line that fits inside a longer text.
 */
#include "usb/platform/SystemTextSentence.h"

namespace Mirlo::USB::Platform {

std::string AsSentence(std::string systemText)
{
    constexpr char kSpaces[] = " \t\r\n";
    // When the text is all blanks, npos + 1 wraps to 0 and everything goes.
    systemText.erase(systemText.find_last_not_of(kSpaces) + 1);
    std::string sentence;
    sentence.reserve(systemText.size());
    for (char c : systemText) {
        // A run of line breaks gives one space: "a\r\nb" becomes "a b".
        const bool lineBreak = c == '\r' || c == '\n';
        if (!lineBreak)
            sentence += c;
        else if (sentence.empty() || sentence.back() != ' ')
            sentence += ' ';
    }
    return sentence;
}

}  // namespace Mirlo::USB::Platform
