/*
 * Implements the interface handle over a shared claimed interface. Each call takes that
 * interface's lock, checks it is still usable, then reads or changes per-pipe settings that
 * CLibusbTransfer consults when it starts a transfer. Writes and control requests are synchronous:
 * WritePipe waits on a record of its own, and ControlTransfer uses libusb's blocking call with a
 * fixed time limit.
 */
#include "usb/platform/libusb/LibusbInterfaceHandle.h"

#include "usb/platform/EventObject.h"
#include "usb/platform/libusb/ClaimedInterface.h"
#include "usb/platform/libusb/LibusbContext.h"
#include "usb/platform/libusb/LibusbErrors.h"
#include "usb/platform/libusb/LibusbTransfer.h"

#include <algorithm>
#include <limits>

namespace Mirlo::USB::Platform::LibusbDetail {

namespace {

// A device that does not answer a control request within this time has failed it; the GUI thread
// waits for these answers.
constexpr unsigned kControlTimeLimitMs = 5000;
constexpr uint8_t kGetDescriptor = LIBUSB_REQUEST_GET_DESCRIPTOR;

}  // namespace

CLibusbInterfaceHandle::CLibusbInterfaceHandle(std::shared_ptr<CLibusbContext> context,
                                               std::shared_ptr<CClaimedInterface> device)
    : m_context(std::move(context))
    , m_device(std::move(device))
{
}

CLibusbInterfaceHandle::~CLibusbInterfaceHandle()
{
    // Release runs on the shared claimed interface, and any transfer record still holding it fails
    // its calls from then on.
    m_device->Release();
}

PipeQuery CLibusbInterfaceHandle::QueryPipes()
{
    const std::lock_guard guard(m_device->lock);
    if (const int32_t error = m_device->UsableLocked())
        return {error, {}};
    return {0, m_device->Pipes()};
}

int32_t CLibusbInterfaceHandle::SetShortPacketTerminate(uint8_t pipeId, bool enabled)
{
    const std::lock_guard guard(m_device->lock);
    if (const int32_t error = m_device->UsableLocked())
        return error;
    const PipeInfo* pipe = m_device->FindPipe(pipeId);
    // Zero-length termination applies only to OUT pipes; an IN pipe or an unknown pipe id gives
    // EINVAL.
    if (pipe == nullptr || pipe->IsIn())
        return EINVAL;
    if (enabled)
        m_device->terminatedPipes.insert(pipeId);
    else
        m_device->terminatedPipes.erase(pipeId);
    return 0;
}

int32_t CLibusbInterfaceHandle::SetTransferTimeLimit(uint8_t pipeId,
                                                     std::chrono::milliseconds limit)
{
    const std::lock_guard guard(m_device->lock);
    if (const int32_t error = m_device->UsableLocked())
        return error;
    if (m_device->FindPipe(pipeId) == nullptr || limit.count() < 0 ||
        limit.count() > std::numeric_limits<unsigned>::max())
        return EINVAL;
    // Zero removes the limit, so later transfers on the pipe wait without one. For example, 2500
    // ms is stored as 2500 and passed as the libusb timeout.
    if (limit.count() == 0)
        m_device->timeLimitsMs.erase(pipeId);
    else
        m_device->timeLimitsMs[pipeId] = static_cast<unsigned>(limit.count());
    return 0;
}

std::unique_ptr<ITransfer> CLibusbInterfaceHandle::CreateTransfer(CEventObject& completion)
{
    return std::make_unique<CLibusbTransfer>(m_device, completion);
}

TransferResult CLibusbInterfaceHandle::WritePipe(uint8_t pipeId, std::span<const uint8_t> data)
{
    // A transfer of its own, so that aborting the pipe ends this write too.
    CEventObject done(CEventObject::ResetMode::Manual);
    CLibusbTransfer write(m_device, done);
    // A failure to start returns zero bytes and the error without waiting. Otherwise GetResult
    // blocks until the event thread completes the write.
    if (const int32_t error = write.Write(pipeId, data))
        return {0, error};
    return write.GetResult();
}

int32_t CLibusbInterfaceHandle::AbortPipe(uint8_t pipeId)
{
    std::unique_lock held(m_device->lock);
    if (const int32_t error = m_device->UsableLocked())
        return error;
    if (m_device->FindPipe(pipeId) == nullptr)
        return EINVAL;
    m_device->AbortLocked(held, pipeId);
    return 0;
}

TransferResult CLibusbInterfaceHandle::GetDescriptor(uint8_t type, uint8_t index, uint16_t language,
                                                     std::span<uint8_t> buffer)
{
    // wLength is 16 bits, so a larger buffer is asked for at most 65535 bytes.
    const auto length = static_cast<uint16_t>(
        std::min<std::size_t>(buffer.size(), std::numeric_limits<uint16_t>::max()));
    const SetupPacket setup{LIBUSB_ENDPOINT_IN, kGetDescriptor,
                            static_cast<uint16_t>(type << 8 | index), language, length};
    return ControlTransfer(setup, buffer);
}

TransferResult CLibusbInterfaceHandle::ControlTransfer(const SetupPacket& setup,
                                                       std::span<uint8_t> data)
{
    // The buffer must hold all setup.length bytes the request may move.
    if (data.size() < setup.length)
        return {0, EINVAL};
    libusb_device_handle* device = nullptr;
    {
        const std::lock_guard guard(m_device->lock);
        if (const int32_t error = m_device->UsableLocked())
            return {0, error};
        device = m_device->DeviceLocked();
    }
    // The lock is let go before this blocking call, which can last up to kControlTimeLimitMs.
    // Transfer completions on the event thread take the same lock, so they are not held up
    // meanwhile.
    const int moved =
        libusb_control_transfer(device, setup.requestType, setup.request, setup.value, setup.index,
                                data.data(), setup.length, kControlTimeLimitMs);
    if (moved < 0)
        return {0, ErrorNumber(moved)};
    return {static_cast<uint32_t>(moved), 0};
}

}  // namespace Mirlo::USB::Platform::LibusbDetail
