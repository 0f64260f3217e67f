/*
 * Writes and reads the erase request body in the fixed order memory, region, sector. Each field
 * goes through the field codec for the frame's form.
 */
#include "protocol/it/EraseMessages.h"

#include "protocol/port/FieldCodec.h"

namespace Kesta::Protocol::IT {

void CReqErase::WriteBody(CBitStreamO& stream, bool sevenBit)
{
    WriteField16(sevenBit, stream, memory);
    WriteField16(sevenBit, stream, region);
    WriteField32(sevenBit, stream, sector);
}

void CReqErase::ReadBody(CBitStreamI& stream, bool sevenBit)
{
    memory = ReadField16(sevenBit, stream);
    region = ReadField16(sevenBit, stream);
    sector = ReadField32(sevenBit, stream);
}

}  // namespace Kesta::Protocol::IT
