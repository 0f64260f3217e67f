/*
 * Implements the shared body of every range request, used by the transfer begin and the memory
 * dump. Its fields are memory, region, address and length, written and read in the same order
 * through the field codec.
 */
#include "protocol/it/RangeRequest.h"

#include "protocol/port/FieldCodec.h"

namespace Kesta::Protocol::IT {

void CRangeRequestBase::WriteBody(CBitStreamO& stream, bool sevenBit)
{
    WriteField16(sevenBit, stream, memory);
    WriteField16(sevenBit, stream, region);
    WriteField32(sevenBit, stream, address);
    WriteField32(sevenBit, stream, length);
}

void CRangeRequestBase::ReadBody(CBitStreamI& stream, bool sevenBit)
{
    memory = ReadField16(sevenBit, stream);
    region = ReadField16(sevenBit, stream);
    address = ReadField32(sevenBit, stream);
    length = ReadField32(sevenBit, stream);
}

}  // namespace Kesta::Protocol::IT
