#include "protocol/ctrl/BootMessages.h"

#include "protocol/port/FieldCodec.h"

namespace Kesta::Protocol::Ctrl {

uint32_t CReqReboot::Write(CBitStreamO& stream)
{
    bool sevenBit = false;
    WriteHeader(stream, kId, sevenBit);
    stream.WriteU8(static_cast<uint8_t>(mode & 0x7F));
    WriteTrailer(stream);
    return stream.GetBitPos() / 8;
}

uint32_t CReqReboot::Read(CBitStreamI& stream)
{
    ReadHeader(stream, nullptr);
    mode = stream.ReadU8();
    ReadTrailer(stream);
    return stream.GetBitPos() / 8;
}

uint32_t CReqBoot::Write(CBitStreamO& stream)
{
    bool sevenBit = false;
    WriteHeader(stream, kId, sevenBit);
    WriteField32(sevenBit, stream, address);
    WriteTrailer(stream);
    return stream.GetBitPos() / 8;
}

uint32_t CReqBoot::Read(CBitStreamI& stream)
{
    Port::MsgHeader header;
    ReadHeader(stream, &header);
    address = ReadField32(header.sevenBit, stream);
    ReadTrailer(stream);
    return stream.GetBitPos() / 8;
}

}  // namespace Kesta::Protocol::Ctrl
