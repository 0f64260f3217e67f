/*
 * Serializes the transfer data and transfer end bodies. The begin request and all acknowledgements
 * reuse CRangeRequestBase and CAckBase instead.
 */
#include "protocol/it/TransferMessages.h"

#include "protocol/port/FieldCodec.h"

namespace Kesta::Protocol::IT {

void CReqXfrData::WriteBody(CBitStreamO& stream, bool sevenBit)
{
    WriteField32(sevenBit, stream, length);
    WriteFieldBytes(sevenBit, stream, data, length);
}

void CReqXfrData::ReadBody(CBitStreamI& stream, bool sevenBit)
{
    // length is read first because ReadFieldBytes needs it to know how many bytes to take.
    length = ReadField32(sevenBit, stream);
    data = ReadFieldBytes(sevenBit, stream, length);
}

void CReqXfrEnd::WriteBody(CBitStreamO& stream, bool sevenBit)
{
    WriteField16(sevenBit, stream, checksum);
}

void CReqXfrEnd::ReadBody(CBitStreamI& stream, bool sevenBit)
{
    // The checksum is read as a u16, so a sender's byte sum keeps only its low 16 bits.
    checksum = ReadField16(sevenBit, stream);
}

}  // namespace Kesta::Protocol::IT
