#include "protocol/ctrl/ProtocolMessages.h"

namespace Kesta::Protocol::Ctrl {

uint32_t CRpyProtocol::Write(CBitStreamO& stream)
{
    bool sevenBit = false;
    WriteHeader(stream, kId, sevenBit);
    const uint32_t countPosition = stream.GetBitPos();
    stream.WriteU8(0);
    uint32_t pairs = 0;
    for (uint32_t id = 0; id < kProtocolIds; ++id) {
        if (!present[id])
            continue;
        stream.WriteU8(static_cast<uint8_t>(id));
        stream.WriteU8(static_cast<uint8_t>(version[id]));
        ++pairs;
    }
    stream.WriteBitsAt(countPosition, pairs, 8);
    WriteTrailer(stream);
    return stream.GetBitPos() / 8;
}

uint32_t CRpyProtocol::Read(CBitStreamI& stream)
{
    ReadHeader(stream, nullptr);
    present.fill(false);
    const uint32_t pairs = stream.ReadU8();
    for (uint32_t i = 0; i < pairs; ++i) {
        const uint32_t id = stream.ReadU8();
        const uint32_t protocolVersion = stream.ReadU8();
        if (id < kProtocolIds) {
            present[id] = true;
            version[id] = protocolVersion;
        }
    }
    ReadTrailer(stream);
    return stream.GetBitPos() / 8;
}

}  // namespace Kesta::Protocol::Ctrl
