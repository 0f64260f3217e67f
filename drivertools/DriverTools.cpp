/*
 * Decides whether the packaged driver is newer than the installed one. CompareDriverDate collects
 * the installed copies of the driver INF. GetNewestDriverDate raises one running date over every
 * copy and every INF in each copy's block, and CompareDates then compares that date with the
 * packaged one. Starting from kNoDriverDate means that, with no copy found, any packaged date
 * after 1900 compares newer and gives kResultDriverOlder.
 */
#include "drivertools/DriverTools.h"

#include <vector>

#include "drivertools/Diagnostics.h"
#include "drivertools/DriverInfFiles.h"
#include "drivertools/DriverPackage.h"

namespace DriverTools {

int CompareDriverDate(std::string_view packagedDate, const IInfServices& inf)
{
    DriverDate installed = kNoDriverDate;
    std::vector<std::string> list;
    if (const int result = FindDriverInfFiles(inf, list); result != kResultSuccess) {
        WriteDiagnostic("Unable to get device IDs from INF file\n");
        return result;
    }
    for (const std::string& fileName : list) {
        // One unreadable copy fails the whole comparison rather than being passed over.
        if (GetNewestDriverDate(inf, fileName, installed) != kResultSuccess) {
            return kResultFailure;
        }
    }
    return CompareDates(kDriverInfName, packagedDate, installed);
}

int GetNewestDriverDate(const IInfServices& inf, const std::string& fileName, DriverDate& installed)
{
    InfInformation info;
    if (const int result = OpenInfInformation(inf, fileName, info); result != kResultSuccess) {
        return result;
    }
    for (std::size_t index = 0; index < info.InfCount(); ++index) {
        const InfResult<std::string> driverVer =
            QueryInfVersionInformation(info, index, kDriverVersionKey);
        if (!driverVer) {
            WriteDiagnostic("Unable to call SetupQueryInfVersionInformation. Error %d",
                            driverVer.Error());
            return kResultFailure;
        }
        DriverDate date;
        if (ParseDriverDate(*driverVer, date) != kResultSuccess) {
            return kResultFailure;
        }
        // Keeps the maximum over all copies: dates of 01/05/2023 and 09/03/2024 leave installed at
        // 3 September 2024.
        if (date > installed) {
            installed = date;
        }
    }
    return kResultSuccess;
}

int CompareDates(std::string_view infName, std::string_view packagedDate, DriverDate installed)
{
    DriverDate packaged;
    if (ParseDriverDate(packagedDate, packaged) != kResultSuccess) {
        return kResultFailure;
    }
    WriteDiagnostic("Installed version of %.*s: %s, Packaged version: %s\n",
                    static_cast<int>(infName.size()), infName.data(),
                    FormatDiagnosticDate(installed).c_str(),
                    FormatDiagnosticDate(packaged).c_str());
    // Equal dates count as current; only a strictly later packaged date reports the installed
    // driver as older.
    return packaged <= installed ? kResultDriverCurrent : kResultDriverOlder;
}

}  // namespace DriverTools
