/*
 * Encodes and decodes the bodies of the version reply and of the per-component version query and
 * reply. Each ReadBody takes its fields in the order its WriteBody puts them, so the two must
 * change together.
 */
#include "protocol/ctrl/VersionMessages.h"

#include "protocol/port/FieldCodec.h"

namespace Kesta::Protocol::Ctrl {

namespace {

// A byte of CRpyVersion as it goes out: a 7-bit link must not see bit 7 set.
uint8_t Outgoing(bool sevenBit, uint8_t value)
{
    // For example, a value of 0x85 goes out on a 7-bit link as 0x05; on an 8-bit link it is sent
    // unchanged.
    return sevenBit ? static_cast<uint8_t>(value & 0x7F) : value;
}

}  // namespace

void CRpyVersion::WriteBody(CBitStreamO& stream, bool sevenBit)
{
    stream.WriteU8(Outgoing(sevenBit, opaque1));
    stream.WriteU8(Outgoing(sevenBit, opaque2));
    // The 16- and 32-bit fields are left to the field codec, which is given the 7-bit flag, so
    // only single bytes pass through Outgoing.
    WriteField16(sevenBit, stream, opaque3);
    stream.WriteU8(Outgoing(sevenBit, mode));
    stream.WriteU8(Outgoing(sevenBit, opaque5));
    WriteField16(sevenBit, stream, opaque6);
    WriteField16(sevenBit, stream, opaque7);
    WriteField32(sevenBit, stream, opaque8);
}

void CRpyVersion::ReadBody(CBitStreamI& stream, bool sevenBit)
{
    // Reading keeps all 8 bits of each byte field, because the masking happens only on the way
    // out.
    opaque1 = stream.ReadU8();
    opaque2 = stream.ReadU8();
    opaque3 = ReadField16(sevenBit, stream);
    mode = stream.ReadU8();
    opaque5 = stream.ReadU8();
    opaque6 = ReadField16(sevenBit, stream);
    opaque7 = ReadField16(sevenBit, stream);
    opaque8 = ReadField32(sevenBit, stream);
}

void CQryVersionSpec::WriteBody(CBitStreamO& stream, bool)
{
    stream.WriteU8(component);
}

void CQryVersionSpec::ReadBody(CBitStreamI& stream, bool)
{
    component = stream.ReadU8();
}

void CRpyVersionSpec::WriteBody(CBitStreamO& stream, bool sevenBit)
{
    stream.WriteU8(result);
    WriteField16(sevenBit, stream, version);
    WriteField16(sevenBit, stream, build);
}

void CRpyVersionSpec::ReadBody(CBitStreamI& stream, bool sevenBit)
{
    result = stream.ReadU8();
    version = ReadField16(sevenBit, stream);
    build = ReadField16(sevenBit, stream);
}

}  // namespace Kesta::Protocol::Ctrl
