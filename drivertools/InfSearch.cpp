/*
 * Scans an INF file for lines that contain an identifier. ScanFile opens the file through OpenInf,
 * then asks EnumSection for sections by rising index until it returns kResultNoMoreItems.
 * ScanSection tests every line of each section with a plain substring match and appends the file
 * name to the shared results vector for each hit. Only opening the file or enumerating sections
 * can fail the scan; lines that cannot be read are passed over.
 */
#include "drivertools/InfSearch.h"

#include "drivertools/Diagnostics.h"
#include "drivertools/DriverInfFiles.h"
#include "drivertools/DriverPackage.h"
#include "drivertools/DriverToolsResult.h"

namespace DriverTools {

namespace {

// A line whose text could not be had is passed over; only a failure to learn its size is told.
void ReportLineFailure(const InfResult<std::string>& text)
{
    switch (text.FailedCall()) {
    case InfCall::kSize:
        WriteDiagnostic("Unable to get required size from SetupGetLineText. Error %d\n",
                        text.Error());
        break;
    case InfCall::kZeroSize:
        WriteDiagnostic("Got zero required size from SetupGetLineText\n");
        break;
    case InfCall::kFill: break;
    }
}

}  // namespace

CInfSearch::CInfSearch(const IInfServices& inf, std::vector<std::string>& results,
                       std::string identifier)
    : m_inf(inf)
    , m_results(results)
    , m_identifier(std::move(identifier))
{
}

int CInfSearch::ScanFile(const std::string& fileName)
{
    // Same marker test as CheckInfFile, so a name without it succeeds and adds nothing.
    if (fileName.find(kInstalledCopyMarker) == std::string::npos) {
        return kResultSuccess;
    }
    const std::unique_ptr<IInfFile> file = OpenInf(m_inf, fileName);
    if (!file) {
        return kResultFailure;
    }
    // There is no upper bound; the loop ends only on EnumSection's end or failure result.
    for (std::size_t index = 0;; ++index) {
        std::string section;
        const int result = EnumSection(*file, index, section);
        if (result == kResultNoMoreItems) {
            return kResultSuccess;
        }
        if (result != kResultSuccess) {
            return result;
        }
        // ScanSection returns nothing, since line failures are passed over inside it.
        ScanSection(*file, section, fileName);
    }
}

void CInfSearch::ScanSection(const IInfFile& file, const std::string& section,
                             const std::string& fileName)
{
    const std::size_t lineCount = file.GetLineCount(section);
    for (std::size_t line = 0; line < lineCount; ++line) {
        const InfResult<std::string> text = file.GetLineText(section, line);
        if (!text) {
            ReportLineFailure(text);
            continue;
        }
        // The match is case-sensitive, and a line that holds the identifier twice still adds the
        // name only once.
        if (text->find(m_identifier) != std::string::npos) {
            m_results.push_back(fileName);
        }
    }
}

int CInfSearch::EnumSection(const IInfFile& file, std::size_t index, std::string& name)
{
    InfResult<std::string> section = file.EnumInfSection(index);
    if (section) {
        name = std::move(*section);
        return kResultSuccess;
    }
    // The end of the sections is recognised by the system's code, whichever call gave it, before
    // any diagnostic, so it is not reported as a failure.
    if (section.Error() == kInfNoMoreItems) {
        return kResultNoMoreItems;
    }
    // kSize and kZeroSize both get the size-request diagnostic.
    if (section.FailedCall() == InfCall::kFill) {
        WriteDiagnostic("Failed to get section from SetupEnumInfSections. Error %d\n",
                        section.Error());
    } else {
        WriteDiagnostic("Failed to get required size from SetupEnumInfSections. Error %d\n",
                        section.Error());
    }
    return kResultFailure;
}

}  // namespace DriverTools
