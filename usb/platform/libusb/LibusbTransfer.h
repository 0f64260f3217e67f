#pragma once

#include "usb/platform/Transfer.h"

#include <libusb.h>

#include <memory>

namespace Mirlo::USB::Platform {

class CEventObject;

namespace LibusbDetail {

class CClaimedInterface;

// The overlapped record of the libusb back-end: one libusb transfer, reused for every transfer
// started on it, whose completion (on the context's event thread) stores the outcome and signals
// the event. Bulk OUT transfers on a pipe with the short-packet-terminate policy end with a
// zero-length packet when their length is a whole number of packets.
class CLibusbTransfer final : public ITransfer {
public:
    CLibusbTransfer(std::shared_ptr<CClaimedInterface> device, CEventObject& completion);
    ~CLibusbTransfer() override;

    CLibusbTransfer(const CLibusbTransfer&) = delete;
    CLibusbTransfer& operator=(const CLibusbTransfer&) = delete;

    int32_t Read(uint8_t pipeId, std::span<uint8_t> buffer) override;
    int32_t Write(uint8_t pipeId, std::span<const uint8_t> data) override;
    TransferResult GetResult() override;

private:
    int32_t Start(uint8_t pipeId, bool in, uint8_t* buffer, std::size_t length);
    static void LIBUSB_CALL OnComplete(libusb_transfer* transfer);

    std::shared_ptr<CClaimedInterface> m_device;
    CEventObject& m_completion;
    libusb_transfer* m_transfer;
    bool m_inFlight = false;  // under the device's lock, as is the result
    TransferResult m_result;
};

}  // namespace LibusbDetail
}  // namespace Mirlo::USB::Platform
