/*
 * Gives the protocols an instrument port with no wire behind it. Open and Close flip m_open and
 * notify the protocols. Receive copies a transfer into an exact-size heap block, runs the base
 * port's frame checks and dispatch on it, and reports failures through NotifyError. Sends are
 * counted and dropped. The header hooks force the body form that was chosen at construction.
 */
#include "fuzz/FuzzPort.h"

#include "fuzz/SmallPackage.h"
#include "protocol/port/ProtocolBase.h"

#include <algorithm>
#include <memory>

namespace Fuzz {

using Kesta::Port::CProtocolBase;
using Kesta::Port::PortError;

Mirlo::USB::CUSBDeviceInfo CFuzzPort::Lumaro()
{
    Mirlo::USB::CUSBDeviceInfo device(0);
    device.portType = 0;
    device.productName = "Lumaro";
    // The real instrument takes 49,152 bytes. 8,192 still carry the small package in one block in
    // either body form, and spare the fuzzer from clearing large transmit buffers for every input.
    device.maxMessageSize = 8192;
    device.firmwareVersion = kSmallPackageVersion;
    device.firmwareBuild = kSmallPackageBuild;
    return device;
}

CFuzzPort::CFuzzPort(bool sevenBit) : m_sevenBit(sevenBit) {}

CFuzzPort::~CFuzzPort()
{
    // Protocols that are still registered hear a close when the port goes away.
    NotifyClose();
}

void CFuzzPort::Open()
{
    // m_open is set before notifying, so a protocol that asks IsOpen or GetDeviceInfo from
    // OnPortOpen sees the instrument.
    m_open = true;
    NotifyOpen();
}

void CFuzzPort::Close()
{
    // Notifies before clearing m_open, so handlers still see the device while it leaves.
    NotifyClose();
    m_open = false;
}

void CFuzzPort::Receive(std::span<const uint8_t> transfer)
{
    const auto block = std::make_unique<uint8_t[]>(transfer.size());
    std::copy(transfer.begin(), transfer.end(), block.get());
    Kesta::CBitStreamI stream(block.get(), static_cast<uint32_t>(transfer.size() * 8));
    // A nonzero result from the frame checks reaches every protocol as an error.
    const PortError error{OnFrame(stream), 0};
    if (error.code != Kesta::Port::kPortOk)
        NotifyError(error);
}

uint32_t CFuzzPort::RegisterProtocol(CProtocolBase* protocol)
{
    const uint32_t slot = CInstrumentPort::RegisterProtocol(protocol);
    // kNoSlot means the registration was refused, so that protocol hears nothing.
    if (slot != kNoSlot && m_open)
        protocol->OnPortOpen();
    return slot;
}

uint32_t CFuzzPort::SendSync(CProtocolBase*, Kesta::CBitStreamO&)
{
    return 0;
}

uint32_t CFuzzPort::Send(CProtocolBase*, Kesta::CBitStreamO&)
{
    // Returns 1, 2, 3 and so on: each send gets a fresh nonzero number.
    return ++m_sent;
}

uint32_t CFuzzPort::GetMaxMessageSize() const
{
    return Lumaro().maxMessageSize;
}

std::string CFuzzPort::GetPortErrorText(const PortError& error) const
{
    return "port error " + std::to_string(error.code);
}

void CFuzzPort::ReadHeader(CProtocolBase& protocol, Kesta::CBitStreamI& stream,
                           Kesta::Port::MsgHeader* headerOut)
{
    CInstrumentPort::ReadHeader(protocol, stream, headerOut);
    // The base class reads the header, and then its form is overridden with the port's fixed form.
    if (headerOut != nullptr)
        headerOut->sevenBit = m_sevenBit;
}

void CFuzzPort::WriteHeader(CProtocolBase& protocol, Kesta::CBitStreamO& stream, uint32_t msgId,
                            bool& sevenBitOut)
{
    CInstrumentPort::WriteHeader(protocol, stream, msgId, sevenBitOut);
    sevenBitOut = m_sevenBit;
}

Mirlo::USB::CUSBDeviceInfo CFuzzPort::GetDeviceInfo() const
{
    // A closed port reports empty device info.
    return m_open ? Lumaro() : Mirlo::USB::CUSBDeviceInfo::Empty();
}

}  // namespace Fuzz
