#include "protocol/it/MemoryMessages.h"

#include "protocol/port/FieldCodec.h"
#include "protocol/port/ProtocolBase.h"

namespace Kesta::Protocol::IT {

uint32_t CAckMemDump::Write(CBitStreamO& stream)
{
    bool sevenBit = false;
    WriteHeader(stream, kId, sevenBit);
    WriteField16(sevenBit, stream, result);
    WriteField32(sevenBit, stream, length);
    WriteFieldBytes(sevenBit, stream, data, length);
    WriteTrailer(stream);
    return stream.GetBitPos() / 8;
}

uint32_t CAckMemDump::Read(CBitStreamI& stream)
{
    Port::MsgHeader header;
    ReadHeader(stream, &header);
    result = ReadField16(header.sevenBit, stream);
    length = ReadField32(header.sevenBit, stream);
    data = ReadFieldBytes(header.sevenBit, stream, length);
    ReadTrailer(stream);
    return stream.GetBitPos() / 8;
}

uint32_t CReqMemWrite::Write(CBitStreamO& stream)
{
    bool sevenBit = false;
    WriteHeader(stream, kId, sevenBit);
    WriteField16(sevenBit, stream, memory);
    WriteField16(sevenBit, stream, region);
    WriteField32(sevenBit, stream, address);
    if (GetProtocol().GetVersion() != 0)
        WriteField32(sevenBit, stream, opaque4);
    WriteField32(sevenBit, stream, length);
    WriteFieldBytes(sevenBit, stream, data, length);
    WriteTrailer(stream);
    return stream.GetBitPos() / 8;
}

uint32_t CReqMemWrite::Read(CBitStreamI& stream)
{
    Port::MsgHeader header;
    ReadHeader(stream, &header);
    memory = ReadField16(header.sevenBit, stream);
    region = ReadField16(header.sevenBit, stream);
    address = ReadField32(header.sevenBit, stream);
    if (GetProtocol().GetVersion() != 0)
        opaque4 = ReadField32(header.sevenBit, stream);
    length = ReadField32(header.sevenBit, stream);
    data = ReadFieldBytes(header.sevenBit, stream, length);
    ReadTrailer(stream);
    return stream.GetBitPos() / 8;
}

uint32_t CAckMemWrite::Write(CBitStreamO& stream)
{
    bool sevenBit = false;
    WriteHeader(stream, kId, sevenBit);
    WriteField16(sevenBit, stream, result);
    WriteField32(sevenBit, stream, opaque2);
    WriteTrailer(stream);
    return stream.GetBitPos() / 8;
}

uint32_t CAckMemWrite::Read(CBitStreamI& stream)
{
    Port::MsgHeader header;
    ReadHeader(stream, &header);
    result = ReadField16(header.sevenBit, stream);
    opaque2 = ReadField32(header.sevenBit, stream);
    ReadTrailer(stream);
    return stream.GetBitPos() / 8;
}

}  // namespace Kesta::Protocol::IT
