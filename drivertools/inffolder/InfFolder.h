#pragma once

#include <cstddef>
#include <filesystem>

#include "drivertools/InfServices.h"

namespace DriverTools {

// Where the system keeps the INF files of installed drivers.
inline constexpr const char* kSystemInfFolder = "/var/lib/lumaro/inf";

// The INF services on Linux: a folder of INF files, read with CInfDocument.
//
// Windows installs a driver package's INF into its INF folder under a name of its own choosing
// (oem<N>.inf) and keeps the name that the INF came with beside the copy. Here that record is a
// text file beside the copy, named like it with the extension ".origin" (oem3.inf: oem3.origin),
// whose first line is the original file name, e.g. "tevorawinusb.inf". An INF without a record
// was not renamed: its original name is its own. A record that cannot be read, or whose first
// line is empty or not text, fails the query for the original name.
//
// The INF files of the folder are its regular files named *.inf (any letter case). A folder that
// does not exist holds none: no driver has been installed yet. Files larger than kMaxInfFileSize
// are refused with EFBIG; an INF without a [Version] section has no information block (ENOENT).
class CInfFolder : public IInfServices {
public:
    static constexpr std::size_t kMaxInfFileSize = 1024 * 1024;
    static constexpr std::size_t kMaxRecordSize = 4096;

    explicit CInfFolder(std::filesystem::path folder = kSystemInfFolder);

    InfResult<std::vector<std::string>> GetInfFileList() const override;
    InfResult<std::unique_ptr<IInfFile>> OpenInfFile(const std::string& fileName) const override;

    // The record of the original name that belongs beside an INF file.
    static std::filesystem::path OriginalNameRecordPath(const std::filesystem::path& infPath);

private:
    std::filesystem::path m_folder;
};

}  // namespace DriverTools
