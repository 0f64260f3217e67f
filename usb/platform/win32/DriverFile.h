#pragma once

#include "usb/platform/DriverDevice.h"
#include "usb/platform/win32/DeviceInterfaceFunctions.h"

#include <memory>

namespace Mirlo::USB::Platform::Win32Detail {

// The file of a device of the older drivers, shared by its handle and its transfer records and
// closed when the last of them goes, so that no record ever starts a transfer on a closed file.
class CDriverFile {
public:
    CDriverFile(const DeviceInterfaceFunctions& files, HANDLE file);
    ~CDriverFile();

    CDriverFile(const CDriverFile&) = delete;
    CDriverFile& operator=(const CDriverFile&) = delete;

    HANDLE Handle() const { return m_file; }
    const DeviceInterfaceFunctions& Files() const { return m_files; }

private:
    const DeviceInterfaceFunctions m_files;
    const HANDLE m_file;
};

// A device of the older drivers opened on Windows: its requests go to the driver with
// DeviceIoControl, its transfers are overlapped file reads and writes that complete on the I/O
// completion port it is attached to.
class CDriverFileHandle final : public IDriverHandle {
public:
    explicit CDriverFileHandle(std::shared_ptr<CDriverFile> file);

    TransferResult IoControl(uint32_t code, std::span<const uint8_t> in,
                             std::span<uint8_t> out) override;
    TransferResult IoControlWithEvent(uint32_t code, CEventObject& event) override;
    int32_t AttachTo(ICompletionQueue& queue, uintptr_t key) override;
    std::unique_ptr<IFileTransfer> CreateTransfer() override;
    int32_t CancelIo() override;

private:
    std::shared_ptr<CDriverFile> m_file;
};

}  // namespace Mirlo::USB::Platform::Win32Detail
