/*
 * Checks CInfFolder, the INF services backed by a folder. It covers which entries are listed,
 * which files Open refuses and with what errno, and what an open file exposes as sections, lines
 * and version information. It also covers how the original-name record beside a copy is read.
 * Failures come back through the Error() of the result as errno values or kInf codes.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "drivertools/inffolder/InfFolder.h"
#include "testkit/InfFixture.h"

namespace DriverToolsTest {
namespace {

using DriverToolsTest::PrintTo;  // table cases print as their "what"
using namespace DriverTools;

TEST(InfFolder, ListsItsRegularInfFilesInOrder)
{
    CTempInfFolder folder;
    folder.Write("b.INF", "");
    folder.Write("a.inf", "");
    folder.Write("a.origin", "a.inf");
    folder.Write("notes.txt", "");
    std::filesystem::create_directory(folder.Path() / "folder.inf");
    // Where the system has symbolic links.
    std::error_code noLinks;
    // The error_code overload lets systems that cannot make the link carry on without it instead
    // of throwing.
    std::filesystem::create_symlink(folder.Path() / "gone", folder.Path() / "dangling.inf",
                                    noLinks);

    const auto list = CInfFolder(folder.Path()).GetInfFileList();
    ASSERT_TRUE(list);
    EXPECT_EQ(*list, (std::vector<std::string>{"a.inf", "b.INF"}));
}

// A missing folder lists as empty with no error, while a regular file in its place gives ENOTDIR.
TEST(InfFolder, MissingFolderHoldsNoneAndAFileInItsPlaceCannotBeListed)
{
    CTempInfFolder folder;
    const auto missing = CInfFolder(folder.Path() / "inf").GetInfFileList();
    ASSERT_TRUE(missing);
    EXPECT_TRUE(missing->empty());

    folder.Write("inf", "");
    EXPECT_EQ(CInfFolder(folder.Path() / "inf").GetInfFileList().Error(), ENOTDIR);
}

TEST(InfFolder, OpenRefusesWhatIsNoReadableInfFile)
{
    CTempInfFolder folder;
    // "[S]\n" is 4 bytes, so largest is exactly kMaxInfFileSize bytes long and opens. One byte
    // more gives EFBIG, which shows the limit itself is allowed.
    const std::string largest = "[S]\n" + std::string(CInfFolder::kMaxInfFileSize - 4, ';');
    folder.Write("largest.inf", largest);
    folder.Write("large.inf", largest + ";");
    std::filesystem::create_directory(folder.Path() / "folder.inf");
    const CInfFolder inf(folder.Path());

    EXPECT_TRUE(inf.OpenInfFile("largest.inf"));
    EXPECT_EQ(inf.OpenInfFile("large.inf").Error(), EFBIG);
    EXPECT_EQ(inf.OpenInfFile("missing.inf").Error(), ENOENT);
    EXPECT_EQ(inf.OpenInfFile("folder.inf").Error(), EISDIR);
}

TEST(InfFolder, OpenFileGivesSectionsLinesAndInformation)
{
    CTempInfFolder folder;
    folder.Install("oem1.inf", DriverInf("09/03/2024,4.08.0.0"), "tevorawinusb.inf");
    const auto file = CInfFolder(folder.Path()).OpenInfFile("oem1.inf");
    ASSERT_TRUE(file);

    // Sections are listed by index in file order, and the first index past them gives
    // kInfNoMoreItems.
    EXPECT_EQ(*(*file)->EnumInfSection(0), "Version");
    EXPECT_EQ(*(*file)->EnumInfSection(1), "Strings");
    EXPECT_EQ((*file)->EnumInfSection(2).Error(), kInfNoMoreItems);
    // Section names match in any letter case, and an unknown section counts zero lines rather than
    // failing. Version holds the Signature and DriverVer lines, so index 2 is past its end and
    // gives ENOENT.
    EXPECT_EQ((*file)->GetLineCount("VERSION"), 2U);
    EXPECT_EQ((*file)->GetLineCount("Missing"), 0U);
    EXPECT_EQ(*(*file)->GetLineText("version", 0), "$Windows NT$");
    EXPECT_EQ((*file)->GetLineText("Version", 2).Error(), ENOENT);

    // The information covers one INF, read by index. Keys match in any letter case, a missing key
    // gives kInfNotFound and index 1 gives kInfInvalidIndex.
    const auto info = (*file)->GetInfInformation();
    ASSERT_TRUE(info);
    ASSERT_EQ(info->InfCount(), 1U);
    EXPECT_EQ(*QueryInfOriginalFileInformation(*info, 0), "tevorawinusb.inf");
    EXPECT_EQ(*QueryInfVersionInformation(*info, 0, "driverver"), "09/03/2024,4.08.0.0");
    EXPECT_EQ(QueryInfVersionInformation(*info, 0, "Provider").Error(), kInfNotFound);
    EXPECT_EQ(QueryInfVersionInformation(*info, 1, "DriverVer").Error(), kInfInvalidIndex);
}

// Without a [Version] section there is no information to give, and the result is ENOENT.
TEST(InfFolder, InfWithoutVersionSectionHasNoInformation)
{
    CTempInfFolder folder;
    folder.Write("oem1.inf", "[Strings]\na=1\n");
    const auto file = CInfFolder(folder.Path()).OpenInfFile("oem1.inf");
    ASSERT_TRUE(file);
    EXPECT_EQ((*file)->GetInfInformation().Error(), ENOENT);
}

struct RecordCase {
    const char* what;
    std::optional<std::string> record;  // none: no record beside the INF
    std::string originalName;           // expected when error is 0
    int error = 0;
};

// The name is the first line of the record, with trailing blanks and CR removed, and with no
// record the INF's own name is used. An empty first line or a NUL gives EINVAL, and one byte over
// kMaxRecordSize gives EFBIG.
const RecordCase kRecordCases[] = {
    {"no record: its own name", std::nullopt, "oem1.inf"},
    {"first line", "tevorawinusb.inf\n", "tevorawinusb.inf"},
    {"CRLF and more lines", "tevorawinusb.inf \r\nsecond line\n", "tevorawinusb.inf"},
    {"without line end", "tevorawinusb.inf", "tevorawinusb.inf"},
    {"empty", "", "", EINVAL},
    {"empty first line", "\ntevorawinusb.inf\n", "", EINVAL},
    {"not text", std::string("tevora\0winusb.inf", 17), "", EINVAL},
    {"too large", std::string(CInfFolder::kMaxRecordSize + 1, 'a'), "", EFBIG},
};

class OriginalNameRecord : public testing::TestWithParam<RecordCase> {};

TEST_P(OriginalNameRecord, GivesTheOriginalName)
{
    const RecordCase& c = GetParam();
    CTempInfFolder folder;
    // A lone [Version] header is enough for GetInfInformation to succeed, so only the record
    // changes from case to case.
    folder.Write("oem1.inf", "[Version]\n");
    if (c.record) {
        folder.Write("oem1.origin", *c.record);
    }
    const auto file = CInfFolder(folder.Path()).OpenInfFile("oem1.inf");
    ASSERT_TRUE(file);
    const auto info = (*file)->GetInfInformation();
    ASSERT_TRUE(info);
    const auto name = QueryInfOriginalFileInformation(*info, 0);
    ASSERT_EQ(name.Error(), c.error);
    if (name) {
        EXPECT_EQ(*name, c.originalName);
    }
}

INSTANTIATE_TEST_SUITE_P(DriverTools, OriginalNameRecord, testing::ValuesIn(kRecordCases),
                         CaseName<RecordCase>);

TEST(InfFolder, RecordLivesBesideTheCopy)
{
    // The record sits in the same folder as the copy, with the .inf extension replaced by .origin.
    EXPECT_EQ(CInfFolder::OriginalNameRecordPath("/var/lib/lumaro/inf/oem12.inf"),
              std::filesystem::path("/var/lib/lumaro/inf/oem12.origin"));
}

}  // namespace
}  // namespace DriverToolsTest
