/*
 * Frames and unframes messages for the transfer-oriented port. OnFrame checks a whole received
 * transfer and dispatches it with a header it decodes itself, so ReadHeader only copies that
 * header back. WriteHeader leaves four bytes for the length, which WriteTrailer fills in before
 * appending the CRC.
 */
#include "protocol/port/PortUSBBase.h"

#include "protocol/port/Crc16.h"
#include "protocol/port/ProtocolBase.h"

namespace Kesta::Port {

uint32_t CPortUSBBase::OnFrame(CBitStreamI& stream)
{
    const uint32_t received = stream.GetBitSize() / 8;
    stream.Seek(0);
    const uint32_t length = stream.ReadU32();
    // An 18-byte frame with an empty body must carry length 18; a shorter frame or a mismatched
    // length is refused before the CRC is checked.
    if (length != received || received < kMinFrameSize)
        return kPortBufferSizeError;

    const uint32_t covered = received - kTrailerSize;
    // The CRC is the last two bytes and covers everything before them, the length field included.
    if (stream.PeekBits(covered * 8, 16) != Crc16(stream.GetBuffer(), covered))
        return kPortCrcError;

    MsgHeader header;
    header.protocolId = stream.ReadU32();
    if (header.protocolId >= kProtocolSlots)
        return kPortUnknownProtocol;
    header.version = stream.ReadU32();
    header.msgId = stream.ReadU32();
    header.sevenBit = false;
    // The received size minus the 16 header bytes and the 2 CRC bytes.
    header.bodyLength = received - kMinFrameSize;
    DispatchFrame(stream, header);
    return kPortOk;
}

void CPortUSBBase::ReadHeader(CProtocolBase&, CBitStreamI&, MsgHeader* headerOut)
{
    if (headerOut != nullptr)
        *headerOut = GetCurrentHeader();
}

void CPortUSBBase::WriteHeader(CProtocolBase& protocol, CBitStreamO& stream, uint32_t msgId,
                               bool& sevenBitOut)
{
    stream.Seek(32);  // the length goes in last, by WriteTrailer
    stream.WriteU32(protocol.GetProtocolId());
    stream.WriteU32(protocol.GetVersion());
    stream.WriteU32(msgId);
    sevenBitOut = false;
}

void CPortUSBBase::ReadTrailer(CProtocolBase&, CBitStreamI& stream)
{
    stream.ReadU16();
}

void CPortUSBBase::WriteTrailer(CProtocolBase&, CBitStreamO& stream)
{
    // The bytes before an overrun position are not all in the buffer: no CRC over them.
    if (stream.HasOverrun()) {
        stream.Skip(16);
        return;
    }
    const uint32_t covered = stream.GetBitPos() / 8;
    // The length counts the two CRC bytes still to come: 20 covered bytes give 22.
    stream.WriteBitsAt(0, covered + kTrailerSize, 32);
    stream.WriteU16(Crc16(stream.GetBuffer(), covered));
}

}  // namespace Kesta::Port
