#include "protocol/it/AckBase.h"

#include "protocol/port/FieldCodec.h"

namespace Kesta::Protocol::IT {

uint32_t CAckBase::Write(CBitStreamO& stream)
{
    bool sevenBit = false;
    WriteHeader(stream, m_msgId, sevenBit);
    WriteField16(sevenBit, stream, result);
    WriteTrailer(stream);
    return stream.GetBitPos() / 8;
}

uint32_t CAckBase::Read(CBitStreamI& stream)
{
    Port::MsgHeader header;
    ReadHeader(stream, &header);
    result = ReadField16(header.sevenBit, stream);
    ReadTrailer(stream);
    return stream.GetBitPos() / 8;
}

}  // namespace Kesta::Protocol::IT
