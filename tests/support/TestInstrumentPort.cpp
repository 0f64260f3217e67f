/*
 * Implements the test port's sends and its queued deliveries. Send and SendSync both go through
 * Transmit, which applies the set failure and frame limit, records the frame and calls the send
 * hook; Send then queues an OnSent with a rising sequence number. Deliveries from the instrument's
 * side are queued on m_queue, and they change m_open and the max message size only when the loop
 * runs.
 */
#include "tests/support/TestInstrumentPort.h"

#include "protocol/port/ProtocolBase.h"

#include <algorithm>

namespace Mirlo::Test {

using Kesta::Port::CProtocolBase;
using Kesta::Port::PortError;

USB::CUSBDeviceInfo CTestInstrumentPort::SampleDevice()
{
    USB::CUSBDeviceInfo device(0);
    device.portType = 0;
    device.productName = "Lumaro";
    device.maxMessageSize = 49152;
    return device;
}

CTestInstrumentPort::CTestInstrumentPort(USB::CUSBDeviceInfo device) : m_device(std::move(device))
{
}

CTestInstrumentPort::~CTestInstrumentPort()
{
    // NotifyClose is called whether or not the port was ever open.
    NotifyClose();
}

uint32_t CTestInstrumentPort::RegisterProtocol(CProtocolBase* protocol)
{
    const uint32_t slot = CInstrumentPort::RegisterProtocol(protocol);
    // A registration that returns kNoSlot gets no OnPortOpen.
    if (slot != kNoSlot && m_open)
        protocol->OnPortOpen();
    return slot;
}

uint32_t CTestInstrumentPort::SendSync(CProtocolBase* protocol, Kesta::CBitStreamO& stream)
{
    // SendSync reports 0 on success and 1 on failure.
    return Transmit(protocol, stream, true) ? 0 : 1;
}

uint32_t CTestInstrumentPort::Send(CProtocolBase* protocol, Kesta::CBitStreamO& stream)
{
    if (!Transmit(protocol, stream, false))
        return kSendFailure;
    // Sequence numbers start at 1 and rise only with successful sends; a failed send takes none.
    const uint32_t sequence = m_nextSequence++;
    m_queue.CallAfter([this, protocol, sequence] {
        // The sender may have unregistered before the queue runs, so this is checked only then.
        if (IsRegistered(protocol))
            protocol->OnSent(sequence);
    });
    return sequence;
}

bool CTestInstrumentPort::Transmit(CProtocolBase* protocol, const Kesta::CBitStreamO& stream,
                                   bool sync)
{
    if (m_sendFailure) {
        // A set failure is reported at once rather than through the queue.
        NotifyError(*m_sendFailure);
        return false;
    }
    // An overrun stream's position lies beyond its buffer; record no byte from outside it.
    const uint8_t* begin = stream.GetBuffer();
    // The position is counted in bits, and any partial byte is dropped: 100 bits written give a
    // frame of 12 bytes.
    const uint32_t length = std::min(stream.GetBitPos(), stream.GetBitSize()) / 8;
    // m_largestFrame starts at UINT32_MAX, so no frame is refused until SetLargestFrame lowers it.
    if (length > m_largestFrame) {
        NotifyError(PortError{Kesta::Port::kPortSendFailed, 0});
        return false;
    }
    SentFrame frame{{begin, begin + length},
                    protocol != nullptr ? protocol->GetProtocolId() : 0,
                    protocol,
                    sync};
    m_sent.push_back(std::move(frame));
    if (m_sendHook)
        m_sendHook(m_sent.back());
    return true;
}

std::string CTestInstrumentPort::GetPortErrorText(const PortError& error) const
{
    return "Test port error " + std::to_string(error.code) + " (" + std::to_string(error.detail) +
           ")";
}

USB::CUSBDeviceInfo CTestInstrumentPort::GetDeviceInfo() const
{
    // A closed port reports an empty record, even when a device has been set.
    return m_open ? m_device : USB::CUSBDeviceInfo::Empty();
}

void CTestInstrumentPort::Close()
{
    NotifyClose();
    m_open = false;
}

void CTestInstrumentPort::DeliverFrame(std::vector<uint8_t> frame)
{
    m_queue.CallAfter([this, bytes = std::move(frame)] {
        Kesta::CBitStreamI stream(bytes.data(), static_cast<uint32_t>(bytes.size() * 8));
        const uint32_t code = OnFrame(stream);
        // Frames that fail decoding reach the protocols as OnError, with detail 0.
        if (code != Kesta::Port::kPortOk)
            NotifyError(PortError{code, 0});
    });
}

void CTestInstrumentPort::DeliverOpen()
{
    m_queue.CallAfter([this] {
        m_open = true;
        // The limit is taken when the open is delivered, so a later SetDevice changes nothing
        // until the next open.
        m_maxMessageSize = m_device.maxMessageSize;
        NotifyOpen();
    });
}

void CTestInstrumentPort::DeliverClose()
{
    m_queue.CallAfter([this] {
        m_open = false;
        NotifyClose();
    });
}

void CTestInstrumentPort::DeliverError(PortError error)
{
    m_queue.CallAfter([this, error] { NotifyError(error); });
}

}  // namespace Mirlo::Test
