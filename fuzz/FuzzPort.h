#pragma once

#include "usb/instrumentport/InstrumentPort.h"

#include <cstdint>
#include <span>
#include <string>

namespace Fuzz {

// The instrument's port as its protocol clients see it, with the wire cut: what the clients send
// goes nowhere, and each transfer that the fuzzer makes up is decoded and dispatched at once, as
// the USB port does with a received transfer. Unlike the USB port it can carry bodies in the
// 7-bit form too, so that every message reader is reached in both forms.
class CFuzzPort final : public Mirlo::Port::CInstrumentPort {
public:
    // The instrument behind the port: a Lumaro that takes frames of up to 8,192 bytes and runs
    // the OS of SmallPackage(), so that an update verifies when it comes back.
    static Mirlo::USB::CUSBDeviceInfo Lumaro();

    explicit CFuzzPort(bool sevenBit);
    ~CFuzzPort() override;

    // The instrument arrives: every protocol hears OnPortOpen.
    void Open();
    // One received transfer. It is read from a heap block of exactly its size, so that
    // AddressSanitizer catches a read past its end; a frame that fails the port's checks reaches
    // every protocol as OnError, as on the USB port.
    void Receive(std::span<const uint8_t> transfer);

    // Registered on an open port, a protocol hears OnPortOpen at once, as on the USB port.
    uint32_t RegisterProtocol(Kesta::Port::CProtocolBase* protocol) override;
    uint32_t SendSync(Kesta::Port::CProtocolBase* protocol, Kesta::CBitStreamO& stream) override;
    uint32_t Send(Kesta::Port::CProtocolBase* protocol, Kesta::CBitStreamO& stream) override;
    uint32_t GetMaxMessageSize() const override;
    std::string GetPortErrorText(const Kesta::Port::PortError& error) const override;

    void ReadHeader(Kesta::Port::CProtocolBase& protocol, Kesta::CBitStreamI& stream,
                    Kesta::Port::MsgHeader* headerOut) override;
    void WriteHeader(Kesta::Port::CProtocolBase& protocol, Kesta::CBitStreamO& stream,
                     uint32_t msgId, bool& sevenBitOut) override;

    bool IsOpen() const override { return m_open; }
    Mirlo::USB::CUSBDeviceInfo GetDeviceInfo() const override;
    void Close() override;
    uint32_t GetLargestFrame() const override { return UINT32_MAX; }

private:
    bool m_sevenBit;
    bool m_open = false;
    uint32_t m_sent = 0;
};

}  // namespace Fuzz
