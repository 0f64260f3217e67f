#pragma once

#include "sim/bus/SimBusState.h"
#include "usb/platform/Transfer.h"

#include <memory>
#include <optional>

namespace Mirlo::USB::Platform::SimDetail {

struct Session;

// The overlapped record of the simulated bus. Its state lives with the bus, so that a delivery
// still queued when the record goes finds out that it is no longer wanted.
class CSimTransfer final : public ITransfer {
public:
    CSimTransfer(std::shared_ptr<CBusState> bus, std::shared_ptr<Session> session,
                 CEventObject& completion);
    CSimTransfer(std::shared_ptr<CBusState> bus, std::shared_ptr<Session> session,
                 Transfer::Notify completion);
    ~CSimTransfer() override;

    int32_t Read(uint8_t pipeId, std::span<uint8_t> buffer) override;
    int32_t Write(uint8_t pipeId, std::span<const uint8_t> data) override;
    TransferResult GetResult() override;
    // The outcome without waiting: none while the transfer is in flight.
    std::optional<TransferResult> Poll();

private:
    // Checks, faults and the time limit common to both directions; the error, or 0 with the
    // transfer in flight.
    int32_t StartLocked(uint8_t pipeId, bool in);
    // Whether an injected failure, now queued, is the started transfer's whole future.
    bool QueueFailureLocked(uint8_t pipeId);
    // The started write's data reaches the device on the bus thread.
    void QueueDeliveryLocked(uint8_t pipeId);
    // Fails the started transfer with the error after the delay, unless it has completed by then.
    void PostFailureLocked(std::chrono::milliseconds delay, int32_t error);
    // Ends the started transfer at its time limit unless it has completed by then. One task
    // watches the record's transfers one after another, so that a pipe with a limit does not add a
    // task for every transfer.
    void WatchTimeLimitLocked(std::chrono::milliseconds limit);

    std::shared_ptr<CBusState> m_bus;
    std::shared_ptr<Session> m_session;
    std::shared_ptr<Transfer> m_state;
};

// Whether the session may still be used: 0, or why not.
int32_t SessionErrorLocked(const Session& session);

}  // namespace Mirlo::USB::Platform::SimDetail
