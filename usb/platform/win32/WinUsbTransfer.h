#pragma once

#include "usb/platform/Transfer.h"

#include <windows.h>

#include <memory>

namespace Mirlo::USB::Platform {

class CEventObject;

namespace Win32Detail {

class CWinUsbDevice;

// The overlapped record of the WinUSB back-end: one OVERLAPPED whose event is the record's event
// object, reused for every transfer started on it. The system signals the event when a transfer
// completes, also one that completed within the call that started it.
class CWinUsbTransfer final : public ITransfer {
public:
    CWinUsbTransfer(std::shared_ptr<CWinUsbDevice> device, CEventObject& completion);
    ~CWinUsbTransfer() override;

    CWinUsbTransfer(const CWinUsbTransfer&) = delete;
    CWinUsbTransfer& operator=(const CWinUsbTransfer&) = delete;

    int32_t Read(uint8_t pipeId, std::span<uint8_t> buffer) override;
    int32_t Write(uint8_t pipeId, std::span<const uint8_t> data) override;
    TransferResult GetResult() override;

private:
    // Starts the transfer that the call makes with the record: 0 once it is under way.
    template <typename Call>
    int32_t Start(uint8_t pipeId, std::size_t length, const Call& call);
    // A transfer has started and not completed yet.
    bool InFlight();

    std::shared_ptr<CWinUsbDevice> m_device;
    const HANDLE m_event;
    OVERLAPPED m_overlapped{};
    uint8_t m_pipe = 0;
    bool m_started = false;  // a transfer started on the record, whose outcome it holds
};

}  // namespace Win32Detail
}  // namespace Mirlo::USB::Platform
