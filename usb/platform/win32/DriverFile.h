#pragma once

#include "usb/platform/DriverDevice.h"
#include "usb/platform/win32/DeviceInterfaceFunctions.h"

#include <atomic>
#include <memory>

namespace Mirlo::USB::Platform::Win32Detail {

// The file of a device of the older drivers, shared by its handle and its transfer records. It is
// closed when the handle lets the device go, even while a transfer that its driver would not
// cancel is still in flight, so that the device can be opened again; the records start nothing
// after that.
//
// What that relies on from the system: a transfer's record (the OVERLAPPED) and buffer are the
// system's until the transfer has completed, cancelled or not, and a completion on the port names
// its record by address. Whether a transfer still completes once its file is closed is not said:
// if it does, its completion reaches the port and is dropped there; if not, the owner keeps the
// record and the buffer for the rest of the process (CParkedTransfers) and nothing ever writes into
// freed memory.
class CDriverFile {
public:
    CDriverFile(const DeviceInterfaceFunctions& files, HANDLE file);
    ~CDriverFile();

    CDriverFile(const CDriverFile&) = delete;
    CDriverFile& operator=(const CDriverFile&) = delete;

    HANDLE Handle() const { return m_file; }
    const DeviceInterfaceFunctions& Files() const { return m_files; }

    // Once; the handle's value means nothing afterwards.
    void Close();
    bool IsOpen() const { return !m_closed; }

private:
    const DeviceInterfaceFunctions m_files;
    const HANDLE m_file;
    std::atomic<bool> m_closed{false};
};

// A device of the older drivers opened on Windows: its requests go to the driver with
// DeviceIoControl, its transfers are overlapped file reads and writes that complete on the I/O
// completion port it is attached to.
class CDriverFileHandle final : public IDriverHandle {
public:
    explicit CDriverFileHandle(std::shared_ptr<CDriverFile> file);
    // Closes the file.
    ~CDriverFileHandle() override;

    CDriverFileHandle(const CDriverFileHandle&) = delete;
    CDriverFileHandle& operator=(const CDriverFileHandle&) = delete;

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
