/*
 * Encodes and decodes the reply that lists protocol ids with their versions.
 */
#include "protocol/ctrl/ProtocolMessages.h"

namespace Kesta::Protocol::Ctrl {

void CRpyProtocol::WriteBody(CBitStreamO& stream, bool)
{
    // The count byte is written as 0 and patched once the present ids are counted. With at most 16
    // pairs, the count fits in a byte.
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
}

void CRpyProtocol::ReadBody(CBitStreamI& stream, bool)
{
    // Absent ids are cleared so none linger from an earlier read; their versions are left as they
    // were.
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
}

}  // namespace Kesta::Protocol::Ctrl
