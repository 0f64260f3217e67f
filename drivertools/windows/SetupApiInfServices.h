#pragma once

#include <memory>
#include <string>
#include <vector>

#include "drivertools/InfServices.h"
#include "drivertools/windows/SetupApiFunctions.h"

namespace DriverTools {

// The INF services on Windows: the INF files of the system's INF folder, read through the Setup
// API. Texts are UTF-8; errors are the system's own numbers (GetLastError).
class CSetupApiInfServices : public IInfServices {
public:
    explicit CSetupApiInfServices(const SetupApiFunctions& setupApi = SystemSetupApi());

    InfResult<std::vector<std::string>> GetInfFileList() const override;
    // A name without a folder is looked for in the system's INF folder.
    InfResult<std::unique_ptr<IInfFile>> OpenInfFile(const std::string& fileName) const override;

private:
    SetupApiFunctions m_setupApi;
};

}  // namespace DriverTools
