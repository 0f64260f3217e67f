// The driver check over an INF folder that holds one installed copy of the driver's INF, whose
// text is the input: the INF reader, the search of its lines for the driver's interface, and the
// driver date of its DriverVer value.

#include "drivertools/DriverPackage.h"
#include "drivertools/DriverTools.h"
#include "drivertools/inffolder/InfFolder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// A private folder, gone when the fuzzer ends. It is in memory where the system has a folder
// for that: the INF is written for every input, and on a disk the target runs ten times slower.
class CScratchFolder {
public:
    CScratchFolder()
    {
        const std::filesystem::path memory = "/dev/shm";
        const std::filesystem::path parent =
            std::filesystem::is_directory(memory) ? memory : std::filesystem::temp_directory_path();
        std::string pattern = (parent / "driver-inf-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        m_path = pattern;
    }
    ~CScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    CScratchFolder(const CScratchFolder&) = delete;
    CScratchFolder& operator=(const CScratchFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }

    void Write(const std::string& name, const char* data, size_t size) const
    {
        std::ofstream file(m_path / name, std::ios::binary | std::ios::trunc);
        file.write(data, static_cast<std::streamsize>(size));
        if (!file)
            std::abort();
    }

private:
    std::filesystem::path m_path;
};

const CScratchFolder& InstalledCopy()
{
    static const CScratchFolder folder;
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The copy was installed from the driver package's INF.
    const std::string record = std::string(DriverTools::kDriverInfName) + "\n";
    InstalledCopy().Write("oem1.origin", record.data(), record.size());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    InstalledCopy().Write("oem1.inf", reinterpret_cast<const char*>(data), size);
    DriverTools::CompareDriverDate("09/03/2024", DriverTools::CInfFolder(InstalledCopy().Path()));
    return 0;
}
