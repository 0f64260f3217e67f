#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "drivertools/InfInformation.h"
#include "drivertools/InfResult.h"

namespace DriverTools {

// The operating system's INF services, as far as the driver check uses them: the INF files of the
// system's INF folder, and opening one to read its information block, its sections and its lines.
// On Windows they are the Setup API's INF functions; on Linux CInfFolder reads a folder of INF
// files. Errors are the system's own numbers; the check only prints them.

// An open INF file; destroying it closes the file.
class IInfFile {
public:
    virtual ~IInfFile() = default;

    // The information block of the open file: for each INF in it, its [Version] values and the
    // name it was installed from. The block stays valid after the file is closed.
    virtual InfResult<InfInformation> GetInfInformation() const = 0;
    // The name of the section at index 0, 1, 2, ... (each section once, in file order);
    // fails with kInfNoMoreItems past the last one.
    virtual InfResult<std::string> EnumInfSection(std::size_t index) const = 0;
    // The number of lines of a section (case-insensitive name); 0 for none or no such section.
    virtual std::size_t GetLineCount(std::string_view section) const = 0;
    // A line's text: its values without the key, separated by commas, quotes taken off.
    virtual InfResult<std::string> GetLineText(std::string_view section,
                                               std::size_t line) const = 0;
};

class IInfServices {
public:
    virtual ~IInfServices() = default;

    // The names (without folder) of the INF files in the INF folder, in a stable order.
    virtual InfResult<std::vector<std::string>> GetInfFileList() const = 0;
    // Opens an INF file of the INF folder by its name.
    virtual InfResult<std::unique_ptr<IInfFile>> OpenInfFile(const std::string& fileName) const = 0;
};

}  // namespace DriverTools
