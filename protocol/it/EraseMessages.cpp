#include "protocol/it/EraseMessages.h"

#include "protocol/port/FieldCodec.h"

namespace Kesta::Protocol::IT {

uint32_t CReqErase::Write(CBitStreamO& stream)
{
    bool sevenBit = false;
    WriteHeader(stream, kId, sevenBit);
    WriteField16(sevenBit, stream, memory);
    WriteField16(sevenBit, stream, region);
    WriteField32(sevenBit, stream, sector);
    WriteTrailer(stream);
    return stream.GetBitPos() / 8;
}

uint32_t CReqErase::Read(CBitStreamI& stream)
{
    Port::MsgHeader header;
    ReadHeader(stream, &header);
    memory = ReadField16(header.sevenBit, stream);
    region = ReadField16(header.sevenBit, stream);
    sector = ReadField32(header.sevenBit, stream);
    ReadTrailer(stream);
    return stream.GetBitPos() / 8;
}

}  // namespace Kesta::Protocol::IT
