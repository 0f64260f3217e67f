#pragma once

#include "protocol/port/PortBase.h"

#include <cstdint>

namespace Kesta::Port {

// A port on a transfer-oriented link: one transfer is exactly one frame, with nothing around it.
// Frame: u32 length (whole frame), u32 protocol id, u32 version, u32 message id, body, CRC-16
// over everything before it; all big-endian, body always in the 8-bit form. The transport
// (SendSync, Send, GetMaxMessageSize, GetPortErrorText) is left to the concrete port.
class CPortUSBBase : public CPortBase {
public:
    static constexpr uint32_t kHeaderSize = 16;
    static constexpr uint32_t kTrailerSize = 2;
    static constexpr uint32_t kMinFrameSize = kHeaderSize + kTrailerSize;

    // Checks length, CRC and protocol id in that order, then dispatches. Returns 0, or
    // kPortBufferSizeError (length field differs from the bytes received, or fewer than 18),
    // kPortCrcError or kPortUnknownProtocol; nothing is dispatched on failure.
    uint32_t OnFrame(CBitStreamI& stream) override;

    uint32_t GetHeaderSize() const override { return kHeaderSize; }
    uint32_t GetTrailerSize() const override { return kTrailerSize; }

    void ReadHeader(CProtocolBase& protocol, CBitStreamI& stream, MsgHeader* headerOut) override;
    void WriteHeader(CProtocolBase& protocol, CBitStreamO& stream, uint32_t msgId,
                     bool& sevenBitOut) override;
    void ReadTrailer(CProtocolBase& protocol, CBitStreamI& stream) override;
    void WriteTrailer(CProtocolBase& protocol, CBitStreamO& stream) override;
};

}  // namespace Kesta::Port
