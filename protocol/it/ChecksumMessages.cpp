#include "protocol/it/ChecksumMessages.h"

#include "protocol/port/FieldCodec.h"

namespace Kesta::Protocol::IT {

uint32_t CReqChecksum::Write(CBitStreamO& stream)
{
    bool sevenBit = false;
    WriteHeader(stream, kId, sevenBit);
    stream.WriteU8(opaque1);
    stream.WriteU8(opaque2);
    WriteField32(sevenBit, stream, opaque3);
    WriteField32(sevenBit, stream, opaque4);
    WriteTrailer(stream);
    return stream.GetBitPos() / 8;
}

uint32_t CReqChecksum::Read(CBitStreamI& stream)
{
    Port::MsgHeader header;
    ReadHeader(stream, &header);
    opaque1 = stream.ReadU8();
    opaque2 = stream.ReadU8();
    opaque3 = ReadField32(header.sevenBit, stream);
    opaque4 = ReadField32(header.sevenBit, stream);
    ReadTrailer(stream);
    return stream.GetBitPos() / 8;
}

uint32_t CRpyChecksum::Write(CBitStreamO& stream)
{
    bool sevenBit = false;
    WriteHeader(stream, kId, sevenBit);
    stream.WriteU8(opaque1);
    WriteField32(sevenBit, stream, opaque2);
    WriteTrailer(stream);
    return stream.GetBitPos() / 8;
}

uint32_t CRpyChecksum::Read(CBitStreamI& stream)
{
    Port::MsgHeader header;
    ReadHeader(stream, &header);
    opaque1 = stream.ReadU8();
    opaque2 = ReadField32(header.sevenBit, stream);
    ReadTrailer(stream);
    return stream.GetBitPos() / 8;
}

}  // namespace Kesta::Protocol::IT
