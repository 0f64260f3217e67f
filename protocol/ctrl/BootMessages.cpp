/*
 * Encodes and decodes the bodies of the reboot and boot requests. The boot address goes through
 * the 32-bit field codec, which is given the link's 7-bit flag.
 */
#include "protocol/ctrl/BootMessages.h"

#include "protocol/port/FieldCodec.h"

namespace Kesta::Protocol::Ctrl {

void CReqReboot::WriteBody(CBitStreamO& stream, bool)
{
    stream.WriteU8(static_cast<uint8_t>(mode & 0x7F));
}

void CReqReboot::ReadBody(CBitStreamI& stream, bool)
{
    // The mode is read with all 8 bits; the mask applies only when writing.
    mode = stream.ReadU8();
}

void CReqBoot::WriteBody(CBitStreamO& stream, bool sevenBit)
{
    WriteField32(sevenBit, stream, address);
}

void CReqBoot::ReadBody(CBitStreamI& stream, bool sevenBit)
{
    address = ReadField32(sevenBit, stream);
}

}  // namespace Kesta::Protocol::Ctrl
