/*
 * Turns one device's transfers into pairs of USBPcap-style records, a request and a completion
 * that share an id from the writer, and hands them to the shared CCaptureWriter. Bulk and
 * interrupt pipes take their kind from a 32-slot table that LearnPipes fills. Control transfers on
 * the default pipe are split into stages and classified by their setup packet. Data goes only
 * where it travelled: OUT data with the request, IN data with the completion, clamped to the bytes
 * the result counts.
 */
#include "usb/capture/CapturedDevice.h"

#include "usb/capture/CaptureWriter.h"
#include "usb/platform/TimedOutError.h"

#include <algorithm>

namespace Mirlo::USB::Capture {

namespace {

using Pcap::ControlStage;
using Pcap::TransferKind;
using Pcap::UrbFunction;

// The one bus that every device of a capture sits on: the capture names no port of the computer.
constexpr uint16_t kBus = 1;
constexpr uint8_t kDirectionIn = 0x80;
constexpr uint8_t kRequestTypeKind = 0x60;
constexpr uint8_t kRequestTypeVendor = 0x40;
constexpr uint8_t kGetDescriptor = 6;

// The slot is the endpoint number in the low four bits, plus 16 for IN: 0x81 goes to 17, 0x02 to
// 2.
std::size_t KindSlot(uint8_t pipeId)
{
    return (pipeId & 0x0F) + ((pipeId & kDirectionIn) != 0 ? 16 : 0);
}

// The system's error numbers differ between systems; a capture keeps what they mean to USB.
uint32_t UsbStatus(const Platform::TransferResult& result)
{
    // Only a time-out keeps its own status; every other failure is recorded as a transaction
    // error.
    if (result.Succeeded())
        return Pcap::kStatusSuccess;
    return result.systemError == Platform::TimedOutError() ? Pcap::kStatusTimeout
                                                           : Pcap::kStatusTransactionError;
}

std::span<const uint8_t> Received(std::span<const uint8_t> buffer,
                                  const Platform::TransferResult& result)
{
    // Never more than the buffer holds, even if the result counts more bytes.
    return buffer.first(std::min<std::size_t>(result.bytes, buffer.size()));
}

UrbFunction ControlFunction(const Platform::SetupPacket& setup)
{
    // Bits 5 and 6 of the request type give its kind: 0xC0 is vendor, and 0x80 with request 6 is a
    // standard GetDescriptor.
    if ((setup.requestType & kRequestTypeKind) == kRequestTypeVendor)
        return UrbFunction::VendorDevice;
    if ((setup.requestType & kRequestTypeKind) == 0 && setup.request == kGetDescriptor)
        return UrbFunction::GetDescriptorFromDevice;
    return UrbFunction::ControlTransfer;
}

}  // namespace

CCapturedDevice::CCapturedDevice(std::shared_ptr<CCaptureWriter> writer, uint16_t number)
    : m_writer(std::move(writer))
    , m_number(number)
{
    // Until LearnPipes runs, every pipe is recorded as bulk.
    for (auto& kind : m_kinds)
        kind = TransferKind::Bulk;
}

void CCapturedDevice::LearnPipes(const std::vector<Platform::PipeInfo>& pipes)
{
    // Any pipe type other than interrupt is recorded as bulk.
    for (const Platform::PipeInfo& pipe : pipes)
        m_kinds[KindSlot(pipe.id)] = pipe.type == Platform::PipeType::Interrupt
                                         ? TransferKind::Interrupt
                                         : TransferKind::Bulk;
}

Pcap::UsbPcapHeader CCapturedDevice::PipeHeader(uint64_t requestId, uint8_t pipeId) const
{
    Pcap::UsbPcapHeader header;
    header.requestId = requestId;
    header.function = UrbFunction::BulkOrInterruptTransfer;
    header.bus = kBus;
    header.device = m_number;
    header.endpoint = pipeId;
    header.transfer = m_kinds[KindSlot(pipeId)];
    return header;
}

uint64_t CCapturedDevice::PipeRequest(uint8_t pipeId, std::span<const uint8_t> data)
{
    const uint64_t id = m_writer->NextRequestId();
    Pcap::UsbPcapHeader header = PipeHeader(id, pipeId);
    // An IN request carries no data; its buffer is what the device fills.
    if ((pipeId & kDirectionIn) != 0)
        data = {};
    header.dataLength = static_cast<uint32_t>(data.size());
    m_writer->Record(header, data);
    return id;
}

void CCapturedDevice::PipeCompletion(uint64_t requestId, uint8_t pipeId,
                                     const Platform::TransferResult& result,
                                     std::span<const uint8_t> buffer)
{
    Pcap::UsbPcapHeader header = PipeHeader(requestId, pipeId);
    header.info = Pcap::kInfoFromDevice;
    header.status = UsbStatus(result);
    const std::span<const uint8_t> received =
        (pipeId & kDirectionIn) != 0 ? Received(buffer, result) : std::span<const uint8_t>();
    header.dataLength = static_cast<uint32_t>(received.size());
    m_writer->Record(header, received);
}

Pcap::UsbPcapHeader CCapturedDevice::ControlHeader(uint64_t requestId,
                                                   const Platform::SetupPacket& setup) const
{
    Pcap::UsbPcapHeader header;
    header.requestId = requestId;
    header.function = ControlFunction(setup);
    header.bus = kBus;
    header.device = m_number;
    // The default pipe is endpoint 0, with its direction bit taken from the request type: 0x80 for
    // IN, 0 for OUT.
    header.endpoint = setup.requestType & kDirectionIn;
    header.transfer = TransferKind::Control;
    return header;
}

uint64_t CCapturedDevice::ControlRequest(const Platform::SetupPacket& setup,
                                         std::span<const uint8_t> data)
{
    const uint64_t id = m_writer->NextRequestId();
    Pcap::UsbPcapHeader header = ControlHeader(id, setup);
    const std::array<uint8_t, 8> bytes = Platform::SetupBytes(setup);
    header.stage = ControlStage::Setup;
    // The setup stage's data is the eight setup bytes.
    header.dataLength = bytes.size();
    m_writer->Record(header, bytes);
    // An OUT transfer with data gets a second record, the data stage, under the same id; IN data
    // waits for the completion.
    if ((setup.requestType & kDirectionIn) == 0 && !data.empty()) {
        header.stage = ControlStage::Data;
        header.dataLength = static_cast<uint32_t>(data.size());
        m_writer->Record(header, data);
    }
    return id;
}

void CCapturedDevice::ControlCompletion(uint64_t requestId, const Platform::SetupPacket& setup,
                                        const Platform::TransferResult& result,
                                        std::span<const uint8_t> buffer)
{
    Pcap::UsbPcapHeader header = ControlHeader(requestId, setup);
    header.info = Pcap::kInfoFromDevice;
    header.status = UsbStatus(result);
    header.stage = ControlStage::Complete;
    const std::span<const uint8_t> received = (setup.requestType & kDirectionIn) != 0
                                                  ? Received(buffer, result)
                                                  : std::span<const uint8_t>();
    header.dataLength = static_cast<uint32_t>(received.size());
    m_writer->Record(header, received);
}

}  // namespace Mirlo::USB::Capture
