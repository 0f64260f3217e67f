/*
 * Collects the instrument's outgoing frames instead of sending them: Answer encodes a message into
 * a scratch buffer, Send appends the encoded bytes to the pending Work, and TakeWork hands that
 * Work over.
 */
#include "sim/lumaro/DevicePort.h"

#include "protocol/port/ProtocolBase.h"

#include <utility>

namespace Sim {

uint32_t CDevicePort::SendSync(Kesta::Port::CProtocolBase* protocol, Kesta::CBitStreamO& stream)
{
    return Send(protocol, stream) == kSendFailure ? 1 : 0;
}

uint32_t CDevicePort::Send(Kesta::Port::CProtocolBase*, Kesta::CBitStreamO& stream)
{
    const uint8_t* bytes = stream.GetBuffer();
    // Only whole bytes are kept: a bit position of 20 yields 2 bytes.
    m_work.frames.emplace_back(bytes, bytes + stream.GetBitPos() / 8);
    return ++m_sequence;
}

std::string CDevicePort::GetPortErrorText(const Kesta::Port::PortError& error) const
{
    return "Instrument port error " + std::to_string(error.code);
}

void CDevicePort::Answer(Kesta::Port::CMsgBase& message)
{
    Kesta::CBitStreamO stream(m_transmit.data(), static_cast<uint32_t>(m_transmit.size() * 8));
    message.Write(stream);
    message.GetProtocol().Send(stream);
}

CDevicePort::Work CDevicePort::TakeWork()
{
    // std::exchange leaves m_work empty with ms at 0, so each call returns only what has been
    // gathered since the previous call.
    return std::exchange(m_work, Work{});
}

}  // namespace Sim
