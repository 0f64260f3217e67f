#pragma once

#include "usb/DeviceSession.h"
#include "usb/platform/InterfaceHandle.h"

#include <atomic>
#include <memory>
#include <thread>

namespace Mirlo::USB {

class CParkedTransfers;

// An open device on the WinUSB path: its interface, the three pipes the transport uses, one
// transfer record and event per pipe, and the DevicePipeThread that collects their completions
// and calls the stream. Torn down in reverse: the thread has ended and the pipes are aborted before
// the records, the events and the interface go; a transfer that the abort did not end is parked.
class CWinUSBSession final : public CDeviceSession {
public:
    // Finds the pipes, sets the bulk OUT pipe's policies and starts the worker. Throws OpenFailed.
    CWinUSBSession(uint8_t slot, IStreamCallback& stream, Platform::IMessageWindow& window,
                   TransferLimits limits, std::unique_ptr<Platform::IInterfaceHandle> handle,
                   CParkedTransfers& parked);
    ~CWinUSBSession() override;

private:
    // One pipe's record with its event and buffer, kept together so that a transfer that outlives
    // the session can be parked whole. The record goes before its event and its buffer.
    struct PipeTransfer {
        // The interrupt read's own; a parked bulk transfer takes the session's buffer along.
        std::vector<uint8_t> buffer;
        Platform::CEventObject done{Platform::CEventObject::ResetMode::Manual};
        std::unique_ptr<Platform::ITransfer> record;
        std::atomic<bool> inFlight{false};  // started and not yet collected by the worker
    };

    int32_t StartRead(std::span<uint8_t> buffer) override;
    int32_t StartWrite(std::span<const uint8_t> frame) override;
    uint32_t WriteBlocking(std::span<const uint8_t> data) override;
    void AbortWrite() override;
    void Release() override;

    void FindPipes();
    // Parks the transfers that the pipes' abort did not end within the cancel wait.
    void ParkUnended();

    void DevicePipeThread();
    void ArmInterruptRead();
    void OnInterruptComplete();
    void OnReadComplete();
    void OnWriteComplete();

    std::unique_ptr<Platform::IInterfaceHandle> m_handle;
    CParkedTransfers& m_parked;
    uint8_t m_interruptPipe = 0;
    uint8_t m_bulkInPipe = 0;
    uint8_t m_bulkOutPipe = 0;
    std::shared_ptr<PipeTransfer> m_interrupt;
    std::shared_ptr<PipeTransfer> m_read;
    std::shared_ptr<PipeTransfer> m_write;
    Platform::CEventObject m_stopEvent{Platform::CEventObject::ResetMode::Auto};
    std::thread m_pipeThread;
};

}  // namespace Mirlo::USB
