/*
 * Writes and reads the body of the display-info reply, keeping the element array within
 * kMaxDisplayElements in both directions.
 */
#include "protocol/ui/InfoMessages.h"

#include <algorithm>

namespace Kesta::Protocol::UI {

void CRpyInfo::WriteBody(CBitStreamO& stream, bool)
{
    stream.WriteU32(result);
    // Count 300 is sent as 255 and count 10 as 10, while the loop below still writes only the
    // first 8 elements.
    stream.WriteU8(static_cast<uint8_t>(std::min<uint32_t>(count, UINT8_MAX)));
    for (uint32_t i = 0; i < std::min(count, kMaxDisplayElements); ++i) {
        stream.WriteU8(static_cast<uint8_t>(elements[i].kind));
        // Each field goes out as its low byte, so a value of 260 arrives as 4.
        stream.WriteU8(static_cast<uint8_t>(elements[i].second));
        stream.WriteU8(static_cast<uint8_t>(elements[i].third));
    }
}

void CRpyInfo::ReadBody(CBitStreamI& stream, bool)
{
    result = stream.ReadU32();
    // A count byte of 10 leaves count at 8, so exactly 8 elements are read.
    count = std::min<uint32_t>(stream.ReadU8(), kMaxDisplayElements);
    for (uint32_t i = 0; i < count; ++i) {
        elements[i].kind = stream.ReadU8();
        elements[i].second = stream.ReadU8();
        elements[i].third = stream.ReadU8();
    }
}

}  // namespace Kesta::Protocol::UI
