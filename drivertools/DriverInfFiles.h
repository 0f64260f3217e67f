#pragma once

#include <memory>
#include <string>
#include <vector>

#include "drivertools/InfServices.h"

namespace DriverTools {

// Finding the installed copies of the driver's INF among the INF files of the INF folder.
// Each returns 0, or another result code after a diagnostic.

// Fills list with the names of the installed copies of the driver INF.
int FindDriverInfFiles(const IInfServices& inf, std::vector<std::string>& list);
// Adds fileName to list when that file is an installed copy of the driver INF.
int CheckInfFile(const IInfServices& inf, std::vector<std::string>& list,
                 const std::string& fileName);
// The information block of an INF file, which is closed again before this returns.
int OpenInfInformation(const IInfServices& inf, const std::string& fileName, InfInformation& info);
// Opens an INF file; null after a diagnostic.
std::unique_ptr<IInfFile> OpenInf(const IInfServices& inf, const std::string& fileName);

}  // namespace DriverTools
