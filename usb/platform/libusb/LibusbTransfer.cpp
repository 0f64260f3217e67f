#include "usb/platform/libusb/LibusbTransfer.h"

#include "usb/platform/EventObject.h"
#include "usb/platform/libusb/ClaimedInterface.h"
#include "usb/platform/libusb/LibusbErrors.h"

#include <cerrno>
#include <climits>
#include <new>

namespace Mirlo::USB::Platform::LibusbDetail {

namespace {

// Bulk and interrupt transfers wait for the device as long as it takes, as the system's pipes do
// by default, unless their pipe has a time limit; aborting the pipe or the device leaving ends
// them.
constexpr unsigned kNoTimeLimit = 0;

}  // namespace

CLibusbTransfer::CLibusbTransfer(std::shared_ptr<CClaimedInterface> device,
                                 CEventObject& completion)
    : m_device(std::move(device))
    , m_completion(completion)
    , m_transfer(libusb_alloc_transfer(0))
{
    if (m_transfer == nullptr)
        throw std::bad_alloc();
}

CLibusbTransfer::~CLibusbTransfer()
{
    {
        std::unique_lock held(m_device->lock);
        if (m_inFlight) {
            libusb_cancel_transfer(m_transfer);
            m_device->changed.wait(held, [this] { return !m_inFlight; });
        }
    }
    libusb_free_transfer(m_transfer);
}

int32_t CLibusbTransfer::Read(uint8_t pipeId, std::span<uint8_t> buffer)
{
    return Start(pipeId, true, buffer.data(), buffer.size());
}

int32_t CLibusbTransfer::Write(uint8_t pipeId, std::span<const uint8_t> data)
{
    // libusb takes one buffer for both directions; it only reads an OUT transfer's.
    return Start(pipeId, false, const_cast<uint8_t*>(data.data()), data.size());
}

int32_t CLibusbTransfer::Start(uint8_t pipeId, bool in, uint8_t* buffer, std::size_t length)
{
    const std::lock_guard guard(m_device->lock);
    if (const int32_t error = m_device->UsableLocked())
        return error;
    if (m_inFlight)
        return EBUSY;
    const PipeInfo* pipe = m_device->FindPipe(pipeId);
    if (pipe == nullptr || pipe->IsIn() != in || length > INT_MAX)
        return EINVAL;

    const int size = static_cast<int>(length);
    libusb_device_handle* handle = m_device->DeviceLocked();
    const auto limit = m_device->timeLimitsMs.find(pipeId);
    const unsigned timeout = limit != m_device->timeLimitsMs.end() ? limit->second : kNoTimeLimit;
    switch (pipe->type) {
    case PipeType::Bulk:
        libusb_fill_bulk_transfer(m_transfer, handle, pipeId, buffer, size, OnComplete, this,
                                  timeout);
        break;
    case PipeType::Interrupt:
        libusb_fill_interrupt_transfer(m_transfer, handle, pipeId, buffer, size, OnComplete, this,
                                       timeout);
        break;
    default: return EINVAL;
    }
    m_transfer->flags =
        !in && m_device->terminatedPipes.contains(pipeId) ? LIBUSB_TRANSFER_ADD_ZERO_PACKET : 0;

    m_result = {};
    if (const int error = libusb_submit_transfer(m_transfer))
        return ErrorNumber(error);
    m_inFlight = true;
    m_device->TrackLocked(m_transfer);
    return 0;
}

void LIBUSB_CALL CLibusbTransfer::OnComplete(libusb_transfer* transfer)
{
    auto& self = *static_cast<CLibusbTransfer*>(transfer->user_data);
    // Everything under the lock: once it is let go, the record and its event may be gone.
    const std::lock_guard guard(self.m_device->lock);
    self.m_result = {static_cast<uint32_t>(transfer->actual_length), ErrorNumber(transfer->status)};
    self.m_inFlight = false;
    self.m_device->UntrackLocked(transfer);
    self.m_completion.Set();
}

TransferResult CLibusbTransfer::GetResult()
{
    std::unique_lock held(m_device->lock);
    m_device->changed.wait(held, [this] { return !m_inFlight; });
    return m_result;
}

}  // namespace Mirlo::USB::Platform::LibusbDetail
