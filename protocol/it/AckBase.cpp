/*
 * Carries the acknowledgement body, one u16 result, through the field codec in whichever 8-bit or
 * 7-bit form the frame uses.
 */
#include "protocol/it/AckBase.h"

#include "protocol/port/FieldCodec.h"

namespace Kesta::Protocol::IT {

void CAckBase::WriteBody(CBitStreamO& stream, bool sevenBit)
{
    WriteField16(sevenBit, stream, result);
}

void CAckBase::ReadBody(CBitStreamI& stream, bool sevenBit)
{
    result = ReadField16(sevenBit, stream);
}

}  // namespace Kesta::Protocol::IT
