#pragma once

#include "usb/platform/DriverDevice.h"
#include "usb/platform/EventObject.h"

#include <windows.h>

#include <memory>

namespace Mirlo::USB::Platform::Win32Detail {

class CDriverFile;

// The overlapped record of a device of the older drivers: one OVERLAPPED, reused for every file
// read or write started on it, whose completion the system queues on the file's completion port
// under the record's address.
class CDriverFileTransfer final : public IFileTransfer {
public:
    explicit CDriverFileTransfer(std::shared_ptr<CDriverFile> file);
    ~CDriverFileTransfer() override;

    CDriverFileTransfer(const CDriverFileTransfer&) = delete;
    CDriverFileTransfer& operator=(const CDriverFileTransfer&) = delete;

    int32_t Read(std::span<uint8_t> buffer) override;
    int32_t Write(std::span<const uint8_t> data) override;
    std::optional<TransferResult> Poll() override;
    const void* Record() const override { return &m_overlapped; }

private:
    // Starts the transfer that the call makes with the record: 0 once it is under way.
    template <typename Call>
    int32_t Start(std::size_t length, const Call& call);

    std::shared_ptr<CDriverFile> m_file;
    // Its own event, so that waiting for the record waits for this transfer and no other of the
    // file.
    CEventObject m_event{CEventObject::ResetMode::Manual};
    OVERLAPPED m_overlapped{};
    bool m_started = false;  // a transfer started on the record, whose outcome it holds
};

}  // namespace Mirlo::USB::Platform::Win32Detail
