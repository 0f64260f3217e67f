/*
 * Serializes the memory dump reply, the memory write request and the memory write acknowledgement.
 * Each byte block follows its length field. On reading, the block is taken with the length just
 * read, so length must come before data in both directions.
 */
#include "protocol/it/MemoryMessages.h"

#include "protocol/port/FieldCodec.h"
#include "protocol/port/ProtocolBase.h"

namespace Kesta::Protocol::IT {

void CAckMemDump::WriteBody(CBitStreamO& stream, bool sevenBit)
{
    WriteField16(sevenBit, stream, result);
    WriteField32(sevenBit, stream, length);
    // Exactly length bytes are taken from data, so the block it points at must hold at least that
    // many.
    WriteFieldBytes(sevenBit, stream, data, length);
}

void CAckMemDump::ReadBody(CBitStreamI& stream, bool sevenBit)
{
    result = ReadField16(sevenBit, stream);
    length = ReadField32(sevenBit, stream);
    data = ReadFieldBytes(sevenBit, stream, length);
}

void CReqMemWrite::WriteBody(CBitStreamO& stream, bool sevenBit)
{
    WriteField16(sevenBit, stream, memory);
    WriteField16(sevenBit, stream, region);
    WriteField32(sevenBit, stream, address);
    // Version 0 omits opaque4 and every other version of this endpoint carries it. Both ends must
    // agree, or length and the data shift by 32 bits.
    if (GetProtocol().GetVersion() != 0)
        WriteField32(sevenBit, stream, opaque4);
    WriteField32(sevenBit, stream, length);
    WriteFieldBytes(sevenBit, stream, data, length);
}

void CReqMemWrite::ReadBody(CBitStreamI& stream, bool sevenBit)
{
    memory = ReadField16(sevenBit, stream);
    region = ReadField16(sevenBit, stream);
    address = ReadField32(sevenBit, stream);
    if (GetProtocol().GetVersion() != 0)
        opaque4 = ReadField32(sevenBit, stream);
    length = ReadField32(sevenBit, stream);
    // Takes as many bytes as the length field just read says; the frame decides whether they are
    // there.
    data = ReadFieldBytes(sevenBit, stream, length);
}

void CAckMemWrite::WriteBody(CBitStreamO& stream, bool sevenBit)
{
    WriteField16(sevenBit, stream, result);
    // The acknowledgement's second field is written as a u32 after the result, matching the read
    // order below.
    WriteField32(sevenBit, stream, opaque2);
}

void CAckMemWrite::ReadBody(CBitStreamI& stream, bool sevenBit)
{
    result = ReadField16(sevenBit, stream);
    opaque2 = ReadField32(sevenBit, stream);
}

}  // namespace Kesta::Protocol::IT
