/*
 * Finds the installed copies of the driver INF. FindDriverInfFiles asks the services for every INF
 * file name and runs CheckInfFile on each, stopping at the first failure. CheckInfFile passes over
 * names without the installed-copy marker and opens the file's information block through
 * OpenInfInformation and OpenInf. It keeps the file only when each INF in the block was originally
 * the driver INF and a CInfSearch finds the driver's interface identifier. Each failure writes a
 * diagnostic before its result code is returned.
 */
#include "drivertools/DriverInfFiles.h"

#include "drivertools/Diagnostics.h"
#include "drivertools/DriverPackage.h"
#include "drivertools/DriverToolsResult.h"
#include "drivertools/InfSearch.h"

namespace DriverTools {

int FindDriverInfFiles(const IInfServices& inf, std::vector<std::string>& list)
{
    // The failed call tells which step of the two-step list query broke, so the diagnostic can
    // name it.
    const InfResult<std::vector<std::string>> fileNames = inf.GetInfFileList();
    if (!fileNames) {
        switch (fileNames.FailedCall()) {
        case InfCall::kSize: WriteDiagnostic("Failed getting INF file list size\n"); break;
        case InfCall::kZeroSize:
            WriteDiagnostic("Got zero required size from SetupGetInfFileList");
            break;
        case InfCall::kFill: WriteDiagnostic("Failed getting INF file list\n"); break;
        }
        return kResultFailure;
    }
    for (const std::string& fileName : *fileNames) {
        // A failure in any file ends the whole search, so list then holds only the files accepted
        // before it.
        if (const int result = CheckInfFile(inf, list, fileName); result != kResultSuccess) {
            return result;
        }
    }
    return kResultSuccess;
}

int CheckInfFile(const IInfServices& inf, std::vector<std::string>& list,
                 const std::string& fileName)
{
    if (fileName.find(kInstalledCopyMarker) == std::string::npos) {
        return kResultSuccess;
    }
    InfInformation info;
    if (const int result = OpenInfInformation(inf, fileName, info); result != kResultSuccess) {
        return result;
    }
    for (std::size_t index = 0; index < info.InfCount(); ++index) {
        const InfResult<std::string> originalName = QueryInfOriginalFileInformation(info, index);
        if (!originalName) {
            WriteDiagnostic("Unable to retreive original file information from %s. Error %d\n",
                            fileName.c_str(), originalName.Error());
            return kResultFailure;
        }
        // Any INF with another original name ends the check with success and without adding the
        // file.
        if (*originalName != kDriverInfName) {
            return kResultSuccess;
        }
        std::vector<std::string> matchingLines;
        // The matching lines go into a local vector; only whether it is empty matters here.
        CInfSearch search(inf, matchingLines, std::string(kDriverInterfaceId));
        if (search.ScanFile(fileName) != kResultSuccess) {
            return kResultFailure;
        }
        // A missing identifier is reported but is not a failure; the file is simply left out.
        if (matchingLines.empty()) {
            WriteDiagnostic("Identifier %s not found in INF file %s\n",
                            std::string(kDriverInterfaceId).c_str(), fileName.c_str());
            return kResultSuccess;
        }
    }
    // Reached only when every entry passed; a block with no INFs skips the loop and adds the file.
    list.push_back(fileName);
    return kResultSuccess;
}

int OpenInfInformation(const IInfServices& inf, const std::string& fileName, InfInformation& info)
{
    // The unique_ptr closes the file when this function returns, after the block has been moved
    // out.
    const std::unique_ptr<IInfFile> file = OpenInf(inf, fileName);
    if (!file) {
        return kResultFailure;
    }
    InfResult<InfInformation> block = file->GetInfInformation();
    if (!block) {
        // kSize and kZeroSize share the size-request diagnostic.
        if (block.FailedCall() == InfCall::kFill) {
            WriteDiagnostic("Unable to populate INF information. Error %d\n", block.Error());
        } else {
            WriteDiagnostic("Requested size is zero from SetupGetInfInformation. Error %d\n",
                            block.Error());
        }
        return kResultFailure;
    }
    info = std::move(*block);
    return kResultSuccess;
}

std::unique_ptr<IInfFile> OpenInf(const IInfServices& inf, const std::string& fileName)
{
    InfResult<std::unique_ptr<IInfFile>> file = inf.OpenInfFile(fileName);
    if (!file) {
        WriteDiagnostic("Invalid handle value. Error %d\n", file.Error());
        return nullptr;
    }
    return std::move(*file);
}

}  // namespace DriverTools
