/*
 * Checks that ShownDeviceText passes printable UTF-8 through unchanged and puts U+FFFD in place of
 * controls, bidirectional and invisible formatting characters, and ill-formed UTF-8.
 */
#include "usb/DeviceText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Mirlo::USB::ShownDeviceText;

TEST(ShownDeviceText, ReplacesWhatCannotBeShownAsItIs)
{
    struct Case {
        const char* name;
        std::string text;
        std::string shown;
    };
    // Each byte of an ill-formed sequence is replaced on its own: "ab\xE2\x82" ends in two U+FFFD,
    // and the overlong, surrogate and out-of-range runs give one per byte, while U+10FFFF itself
    // passes. Among the neighbours only U+206A is replaced, though U+205F and U+2070 beside it are
    // kept.
    const Case cases[] = {
        {"plain text", "Lumaro 88", "Lumaro 88"},
        {"empty", "", ""},
        {"letters beyond ASCII and a pictograph", "Caf\u00E9 \u20AC \U0001F3B9",
         "Caf\u00E9 \u20AC \U0001F3B9"},
        {"the first and last controls", std::string("a\0b\x1F", 4), "a\uFFFDb\uFFFD"},
        {"line breaks and tabs", "1\r\n2\t3", "1\uFFFD\uFFFD2\uFFFD3"},
        {"escape sequence and delete", "\x1B[2J\x7F", "\uFFFD[2J\uFFFD"},
        {"C1 controls", "\u0085\u009B\u009F\u00A0", "\uFFFD\uFFFD\uFFFD\u00A0"},
        {"bidirectional overrides and embeddings", "\u202Aa\u202Bb\u202Cc\u202Dd\u202Ee",
         "\uFFFDa\uFFFDb\uFFFDc\uFFFDd\uFFFDe"},
        {"bidirectional isolates and marks", "\u2066\u2067\u2068\u2069\u200E\u200F\u061C",
         "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"zero-width characters and the byte-order mark", "a\u200Bb\u200Dc\u2060d\uFEFF",
         "a\uFFFDb\uFFFDc\uFFFDd\uFFFD"},
        {"soft hyphen and language tags", "a\u00ADb\U000E0001\U000E007F", "a\uFFFDb\uFFFD\uFFFD"},
        {"line and paragraph separators", "a\u2028b\u2029", "a\uFFFDb\uFFFD"},
        {"neighbours of the ranges are shown", "\u200A\u2010\u2027\u202F\u205F\u206A\u2070",
         "\u200A\u2010\u2027\u202F\u205F\uFFFD\u2070"},
        {"a stray continuation byte", "a\x80z", "a\uFFFDz"},
        {"a lead byte without its continuation", "a\xC3z", "a\uFFFDz"},
        {"a sequence cut short at the end", "ab\xE2\x82", "ab\uFFFD\uFFFD"},
        {"an overlong form", "\xC0\xAF\xE0\x80\xAF", "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"an encoded surrogate", "\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80\xF5", "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"the last code point", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
    };
    // SCOPED_TRACE puts the case name on any failure, so one broken row does not hide behind the
    // others.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ShownDeviceText(c.text), c.shown);
    }
}

}  // namespace
