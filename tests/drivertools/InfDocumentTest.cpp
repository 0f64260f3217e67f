/*
 * Parses INF text with CInfDocument::Parse and checks either a flattened dump of what was read or
 * the errno value of a refusal. A line without a key dumps as "=text", which tells a line of
 * values alone apart from a key line. The last test feeds a 100000-link continuation and expects
 * it to become one line.
 */
#include <string>

#include <gtest/gtest.h>

#include "drivertools/inffolder/InfDocument.h"
#include "testkit/InfFixture.h"

namespace DriverToolsTest {
namespace {

using DriverTools::CInfDocument;
using DriverToolsTest::PrintTo;  // table cases print as their "what"

// "[section]" lines, then "key=text" for each of its lines.
std::string Dump(const CInfDocument& document)
{
    // Sections come out in order of first appearance and lines in file order. Each line's text
    // holds its values joined by commas, with unquoted blanks around them removed.
    std::string dump;
    for (const CInfDocument::Section& section : document.Sections()) {
        dump += "[" + section.name + "]\n";
        for (const CInfDocument::Line& line : section.lines) {
            dump += line.key + "=" + line.text + "\n";
        }
    }
    return dump;
}

struct SyntaxCase {
    const char* what;
    std::string text;
    std::string dump;  // what is read; empty when the text is refused
    int error = 0;
};

// Quotes are removed and keep their content exactly, blanks and separators included. A doubled
// quote inside quotes becomes one quote. A backslash at a line's end, even before a comment, joins
// the next line. A repeated section merges under its first spelling in any letter case. Syntax
// errors give EINVAL, while a NUL byte or UTF-16 text gives EILSEQ.
const SyntaxCase kSyntaxCases[] = {
    {"keys and values", "[Version]\nSignature=\"$Windows NT$\"\nDriverVer = 09/03/2024, 4.08.0.0\n",
     "[Version]\nSignature=$Windows NT$\nDriverVer=09/03/2024,4.08.0.0\n"},
    {"comments", "; heading\n[S] ; after a header\nk = v ; after a value\n  ; alone\n",
     "[S]\nk=v\n"},
    {"quotes keep ; , = and blanks", "[S]\nk = \"a;b,c=d\" , \" e \"\n", "[S]\nk=a;b,c=d, e \n"},
    {"doubled quote inside quotes", "[S]\n\"say \"\"hi\"\"\"\n", "[S]\n=say \"hi\"\n"},
    {"line of values alone", "[S]\nHKR,,DeviceInterfaceGUIDs, 0x10000,\"{G}\"\n",
     "[S]\n=HKR,,DeviceInterfaceGUIDs,0x10000,{G}\n"},
    {"= after a comma is part of a value", "[S]\na,b=c\n", "[S]\n=a,b=c\n"},
    {"continuation lines", "[S]\nk = a, \\\n  b \\ ; note\n  , c\n", "[S]\nk=a,b,c\n"},
    {"continuation at the end of the file", "[S]\nk = a \\", "[S]\nk=a\n"},
    {"CRLF line ends", "[S]\r\nk = v\r\n", "[S]\nk=v\n"},
    {"UTF-8 byte-order mark", "\xEF\xBB\xBF[S]\nk=v\n", "[S]\nk=v\n"},
    {"repeated section gathers its lines, any letter case",
     "[Strings]\na=1\n[Other]\nb=2\n[STRINGS]\nc=3\n", "[Strings]\na=1\nc=3\n[Other]\nb=2\n"},
    {"empty file", "", ""},
    {"quote left open", "[S]\nk = \"abc\n", "", EINVAL},
    {"quote left open across a continuation", "[S]\nk = \"abc \\\n def\"\n", "", EINVAL},
    {"header without closing bracket", "[S\nk=v\n", "", EINVAL},
    {"header followed by more than a comment", "[S] x\n", "", EINVAL},
    {"header without a name", "[ ]\n", "", EINVAL},
    {"line before the first section", "k=v\n[S]\n", "", EINVAL},
    {"NUL byte", std::string("[S]\nk=\0v\n", 9), "", EILSEQ},
    {"UTF-16 text", std::string("\xFF\xFE[\0S\0]\0", 8), "", EILSEQ},
};

class InfSyntax : public testing::TestWithParam<SyntaxCase> {};

TEST_P(InfSyntax, ReadsOrRefuses)
{
    const SyntaxCase& c = GetParam();
    // Error is checked first. A refused text has a nonzero error and a false document, so the dump
    // is compared only for text that was read.
    const auto document = CInfDocument::Parse(c.text);
    ASSERT_EQ(document.Error(), c.error);
    if (document) {
        EXPECT_EQ(Dump(*document), c.dump);
    }
}

INSTANTIATE_TEST_SUITE_P(DriverTools, InfSyntax, testing::ValuesIn(kSyntaxCases),
                         CaseName<SyntaxCase>);

TEST(InfDocument, EndlessContinuationIsOneLine)
{
    // Each "ab \\\n" piece continues into the next, and the last one ends the file while still
    // continuing.
    std::string text = "[S]\nk = ";
    for (int i = 0; i < 100000; ++i) {
        text += "ab \\\n";
    }
    const auto document = CInfDocument::Parse(text);
    ASSERT_TRUE(document);
    // Looking up "s" finds the section written as "[S]", because lookup ignores letter case.
    const CInfDocument::Section* section = document->FindSection("s");
    ASSERT_NE(section, nullptr);
    ASSERT_EQ(section->lines.size(), 1U);
    // Each of the 100000 pieces adds two letters and each join adds one separating character: 2 ×
    // 100000 + 99999 = 299999.
    EXPECT_EQ(section->lines[0].text.size(), 300000U - 1);
}

}  // namespace
}  // namespace DriverToolsTest
