/*
 * Wraps CInfFolder in services that can make one kind of read fail with EIO and that log every
 * file name passed to Open. CompareDriverDate then runs on a folder holding the driver's copy,
 * another driver's copy and an INF with no record. The tests check the exact sequence of opens and
 * how each fault is reported. A failing section listing fails the whole check, while failing line
 * reads are reported and passed over.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "drivertools/DriverPackage.h"
#include "drivertools/DriverTools.h"
#include "drivertools/inffolder/InfFolder.h"
#include "testkit/InfFixture.h"

namespace DriverToolsTest {
namespace {

using namespace DriverTools;

// Chooses which read CFaultyFile makes fail. Fault::None forwards every call to the wrapped file.
enum class Fault {
    None,
    EnumSection,
    LineText
};

// An open INF of a folder whose section or line reads fail as they may on the target.
class CFaultyFile : public IInfFile {
public:
    CFaultyFile(std::unique_ptr<IInfFile> file, Fault fault)
        : m_file(std::move(file))
        , m_fault(fault)
    {
    }

    InfResult<InfInformation> GetInfInformation() const override
    {
        return m_file->GetInfInformation();
    }
    InfResult<std::string> EnumInfSection(std::size_t index) const override
    {
        // Fails every call whatever the index, so not even the first section can be listed.
        return m_fault == Fault::EnumSection ? InfResult<std::string>(InfError{EIO})
                                             : m_file->EnumInfSection(index);
    }
    std::size_t GetLineCount(std::string_view section) const override
    {
        return m_file->GetLineCount(section);
    }
    InfResult<std::string> GetLineText(std::string_view section, std::size_t line) const override
    {
        return m_fault == Fault::LineText ? InfResult<std::string>(InfError{EIO})
                                          : m_file->GetLineText(section, line);
    }

private:
    std::unique_ptr<IInfFile> m_file;
    Fault m_fault;
};

// The INF services of a folder with a fault, keeping the names of the files it opens.
class CFaultyInf : public IInfServices {
public:
    CFaultyInf(const std::filesystem::path& folder, Fault fault) : m_folder(folder), m_fault(fault)
    {
    }

    InfResult<std::vector<std::string>> GetInfFileList() const override
    {
        return m_folder.GetInfFileList();
    }
    InfResult<std::unique_ptr<IInfFile>> OpenInfFile(const std::string& fileName) const override
    {
        // The name is logged before the open is tried, so failed opens appear in the log too.
        opened.push_back(fileName);
        InfResult<std::unique_ptr<IInfFile>> file = m_folder.OpenInfFile(fileName);
        if (!file) {
            return file;
        }
        // Converts to the base pointer type that the InfResult holds, keeping the wrapped file
        // inside the faulty one.
        return std::unique_ptr<IInfFile>(std::make_unique<CFaultyFile>(std::move(*file), m_fault));
    }

    // Mutable so that the const OpenInfFile can append to it.
    mutable std::vector<std::string> opened;

private:
    CInfFolder m_folder;
    Fault m_fault;
};

class InfServicesFault : public testing::Test {
protected:
    InfServicesFault()
    {
        // oem1.inf is the driver's copy, oem2.inf belongs to another driver and usb.inf has no
        // record. All three carry a date later than the packaged one.
        folder.Install("oem1.inf", DriverInf("10/01/2024"), "tevorawinusb.inf");
        folder.Install("oem2.inf", DriverInf("10/01/2024"), "otherdriver.inf");
        folder.Write("usb.inf", DriverInf("10/01/2024"));
    }

    CTempInfFolder folder;
};

TEST_F(InfServicesFault, OpensEachCopyOnceForItsNameLinesAndDateAndOthersOnlyForTheirName)
{
    const CFaultyInf inf(folder.Path(), Fault::None);
    StdoutOf([&] { EXPECT_EQ(CompareDriverDate("09/03/2024", inf), kResultDriverCurrent); });
    // oem1.inf is opened three times and oem2.inf once, and usb.inf is never opened. The driver's
    // later date gives current.
    EXPECT_EQ(inf.opened,
              (std::vector<std::string>{"oem1.inf", "oem1.inf", "oem2.inf", "oem1.inf"}));
}

TEST_F(InfServicesFault, SectionsThatCannotBeListedFailTheCheck)
{
    const CFaultyInf inf(folder.Path(), Fault::EnumSection);
    const std::string output =
        StdoutOf([&] { EXPECT_EQ(CompareDriverDate("09/03/2024", inf), kResultFailure); });
    // Aborts at the first failed section listing and adds the device-ID line; no comparison line
    // follows.
    EXPECT_EQ(output, "Failed to get required size from SetupEnumInfSections. Error 5\nUnable to "
                      "get device IDs from INF file\n");
}

TEST_F(InfServicesFault, LinesThatCannotBeReadArePassedOver)
{
    const CFaultyInf inf(folder.Path(), Fault::LineText);
    const std::string output =
        StdoutOf([&] { EXPECT_EQ(CompareDriverDate("09/03/2024", inf), kResultDriverOlder); });
    // Each failed line read prints this message, three in all. The identifier is then not found in
    // oem1.inf, so no copy counts and the result is older, not failure.
    std::string lineFailed = "Unable to get required size from SetupGetLineText. Error 5\n";
    EXPECT_EQ(
        output,
        lineFailed + lineFailed + lineFailed + "Identifier " + std::string(kDriverInterfaceId) +
            " not found in INF file oem1.inf\n" +
            "Installed version of tevorawinusb.inf: 01-01-1900, Packaged version: 03-09-2024\n");
}

}  // namespace
}  // namespace DriverToolsTest
