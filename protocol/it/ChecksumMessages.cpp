/*
 * Serializes the checksum request and reply bodies field by field. Write and Read keep the same
 * order, so the reader finds each field exactly where the writer put it.
 */
#include "protocol/it/ChecksumMessages.h"

#include "protocol/port/FieldCodec.h"

namespace Kesta::Protocol::IT {

void CReqChecksum::WriteBody(CBitStreamO& stream, bool sevenBit)
{
    // The u8 fields go straight to the stream as single bytes; only the u32 fields pass through
    // the field codec.
    stream.WriteU8(opaque1);
    stream.WriteU8(opaque2);
    WriteField32(sevenBit, stream, opaque3);
    WriteField32(sevenBit, stream, opaque4);
}

void CReqChecksum::ReadBody(CBitStreamI& stream, bool sevenBit)
{
    opaque1 = stream.ReadU8();
    opaque2 = stream.ReadU8();
    opaque3 = ReadField32(sevenBit, stream);
    opaque4 = ReadField32(sevenBit, stream);
}

void CRpyChecksum::WriteBody(CBitStreamO& stream, bool sevenBit)
{
    stream.WriteU8(opaque1);
    WriteField32(sevenBit, stream, opaque2);
}

void CRpyChecksum::ReadBody(CBitStreamI& stream, bool sevenBit)
{
    opaque1 = stream.ReadU8();
    opaque2 = ReadField32(sevenBit, stream);
}

}  // namespace Kesta::Protocol::IT
