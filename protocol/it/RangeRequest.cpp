#include "protocol/it/RangeRequest.h"

#include "protocol/port/FieldCodec.h"

namespace Kesta::Protocol::IT {

uint32_t CRangeRequestBase::Write(CBitStreamO& stream)
{
    bool sevenBit = false;
    WriteHeader(stream, m_msgId, sevenBit);
    WriteField16(sevenBit, stream, memory);
    WriteField16(sevenBit, stream, region);
    WriteField32(sevenBit, stream, address);
    WriteField32(sevenBit, stream, length);
    WriteTrailer(stream);
    return stream.GetBitPos() / 8;
}

uint32_t CRangeRequestBase::Read(CBitStreamI& stream)
{
    Port::MsgHeader header;
    ReadHeader(stream, &header);
    memory = ReadField16(header.sevenBit, stream);
    region = ReadField16(header.sevenBit, stream);
    address = ReadField32(header.sevenBit, stream);
    length = ReadField32(header.sevenBit, stream);
    ReadTrailer(stream);
    return stream.GetBitPos() / 8;
}

}  // namespace Kesta::Protocol::IT
