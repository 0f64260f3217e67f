#include "protocol/ctrl/SerialMessages.h"

#include "protocol/port/FieldCodec.h"

namespace Kesta::Protocol::Ctrl {

uint32_t CReqSetSerial::Write(CBitStreamO& stream)
{
    bool sevenBit = false;
    WriteHeader(stream, kId, sevenBit);
    WriteField32(sevenBit, stream, serial);
    WriteTrailer(stream);
    return stream.GetBitPos() / 8;
}

uint32_t CReqSetSerial::Read(CBitStreamI& stream)
{
    Port::MsgHeader header;
    ReadHeader(stream, &header);
    serial = ReadField32(header.sevenBit, stream);
    ReadTrailer(stream);
    return stream.GetBitPos() / 8;
}

uint32_t CAckSetSerial::Write(CBitStreamO& stream)
{
    bool sevenBit = false;
    WriteHeader(stream, kId, sevenBit);
    stream.WriteU8(result);
    WriteTrailer(stream);
    return stream.GetBitPos() / 8;
}

uint32_t CAckSetSerial::Read(CBitStreamI& stream)
{
    ReadHeader(stream, nullptr);
    result = stream.ReadU8();
    ReadTrailer(stream);
    return stream.GetBitPos() / 8;
}

}  // namespace Kesta::Protocol::Ctrl
