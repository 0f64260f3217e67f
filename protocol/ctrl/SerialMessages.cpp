/*
 * Encodes and decodes the serial-number request and its acknowledgement. The serial goes through
 * the 32-bit field codec with the link's 7-bit flag, and the result is a plain byte.
 */
#include "protocol/ctrl/SerialMessages.h"

#include "protocol/port/FieldCodec.h"

namespace Kesta::Protocol::Ctrl {

void CReqSetSerial::WriteBody(CBitStreamO& stream, bool sevenBit)
{
    WriteField32(sevenBit, stream, serial);
}

void CReqSetSerial::ReadBody(CBitStreamI& stream, bool sevenBit)
{
    serial = ReadField32(sevenBit, stream);
}

void CAckSetSerial::WriteBody(CBitStreamO& stream, bool)
{
    stream.WriteU8(result);
}

void CAckSetSerial::ReadBody(CBitStreamI& stream, bool)
{
    result = stream.ReadU8();
}

}  // namespace Kesta::Protocol::Ctrl
