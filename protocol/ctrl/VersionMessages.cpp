#include "protocol/ctrl/VersionMessages.h"

#include "protocol/port/FieldCodec.h"

namespace Kesta::Protocol::Ctrl {

namespace {

// A byte of CRpyVersion as it goes out: a 7-bit link must not see bit 7 set.
uint8_t Outgoing(bool sevenBit, uint8_t value)
{
    return sevenBit ? static_cast<uint8_t>(value & 0x7F) : value;
}

}  // namespace

uint32_t CRpyVersion::Write(CBitStreamO& stream)
{
    bool sevenBit = false;
    WriteHeader(stream, kId, sevenBit);
    stream.WriteU8(Outgoing(sevenBit, opaque1));
    stream.WriteU8(Outgoing(sevenBit, opaque2));
    WriteField16(sevenBit, stream, opaque3);
    stream.WriteU8(Outgoing(sevenBit, mode));
    stream.WriteU8(Outgoing(sevenBit, opaque5));
    WriteField16(sevenBit, stream, opaque6);
    WriteField16(sevenBit, stream, opaque7);
    WriteField32(sevenBit, stream, opaque8);
    WriteTrailer(stream);
    return stream.GetBitPos() / 8;
}

uint32_t CRpyVersion::Read(CBitStreamI& stream)
{
    Port::MsgHeader header;
    ReadHeader(stream, &header);
    opaque1 = stream.ReadU8();
    opaque2 = stream.ReadU8();
    opaque3 = ReadField16(header.sevenBit, stream);
    mode = stream.ReadU8();
    opaque5 = stream.ReadU8();
    opaque6 = ReadField16(header.sevenBit, stream);
    opaque7 = ReadField16(header.sevenBit, stream);
    opaque8 = ReadField32(header.sevenBit, stream);
    ReadTrailer(stream);
    return stream.GetBitPos() / 8;
}

uint32_t CQryVersionSpec::Write(CBitStreamO& stream)
{
    bool sevenBit = false;
    WriteHeader(stream, kId, sevenBit);
    stream.WriteU8(component);
    WriteTrailer(stream);
    return stream.GetBitPos() / 8;
}

uint32_t CQryVersionSpec::Read(CBitStreamI& stream)
{
    ReadHeader(stream, nullptr);
    component = stream.ReadU8();
    ReadTrailer(stream);
    return stream.GetBitPos() / 8;
}

uint32_t CRpyVersionSpec::Write(CBitStreamO& stream)
{
    bool sevenBit = false;
    WriteHeader(stream, kId, sevenBit);
    stream.WriteU8(result);
    WriteField16(sevenBit, stream, version);
    WriteField16(sevenBit, stream, build);
    WriteTrailer(stream);
    return stream.GetBitPos() / 8;
}

uint32_t CRpyVersionSpec::Read(CBitStreamI& stream)
{
    Port::MsgHeader header;
    ReadHeader(stream, &header);
    result = stream.ReadU8();
    version = ReadField16(header.sevenBit, stream);
    build = ReadField16(header.sevenBit, stream);
    ReadTrailer(stream);
    return stream.GetBitPos() / 8;
}

}  // namespace Kesta::Protocol::Ctrl
