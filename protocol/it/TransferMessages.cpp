#include "protocol/it/TransferMessages.h"

#include "protocol/port/FieldCodec.h"

namespace Kesta::Protocol::IT {

uint32_t CReqXfrData::Write(CBitStreamO& stream)
{
    bool sevenBit = false;
    WriteHeader(stream, kId, sevenBit);
    WriteField32(sevenBit, stream, length);
    WriteFieldBytes(sevenBit, stream, data, length);
    WriteTrailer(stream);
    return stream.GetBitPos() / 8;
}

uint32_t CReqXfrData::Read(CBitStreamI& stream)
{
    Port::MsgHeader header;
    ReadHeader(stream, &header);
    length = ReadField32(header.sevenBit, stream);
    data = ReadFieldBytes(header.sevenBit, stream, length);
    ReadTrailer(stream);
    return stream.GetBitPos() / 8;
}

uint32_t CReqXfrEnd::Write(CBitStreamO& stream)
{
    bool sevenBit = false;
    WriteHeader(stream, kId, sevenBit);
    WriteField16(sevenBit, stream, checksum);
    WriteTrailer(stream);
    return stream.GetBitPos() / 8;
}

uint32_t CReqXfrEnd::Read(CBitStreamI& stream)
{
    Port::MsgHeader header;
    ReadHeader(stream, &header);
    checksum = ReadField16(header.sevenBit, stream);
    ReadTrailer(stream);
    return stream.GetBitPos() / 8;
}

}  // namespace Kesta::Protocol::IT
