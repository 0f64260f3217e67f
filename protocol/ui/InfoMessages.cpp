#include "protocol/ui/InfoMessages.h"

#include <algorithm>

namespace Kesta::Protocol::UI {

namespace {

constexpr uint32_t kElementBits = 3 * 8;

}  // namespace

void CRpyInfo::WriteBody(CBitStreamO& stream, bool)
{
    stream.WriteU32(result);
    const uint32_t written = std::min(count, kMaxDisplayElements);
    stream.WriteU8(static_cast<uint8_t>(written));
    for (uint32_t i = 0; i < written; ++i) {
        stream.WriteU8(static_cast<uint8_t>(elements[i].kind));
        stream.WriteU8(static_cast<uint8_t>(elements[i].second));
        stream.WriteU8(static_cast<uint8_t>(elements[i].third));
    }
}

void CRpyInfo::ReadBody(CBitStreamI& stream, bool)
{
    result = stream.ReadU32();
    const uint32_t received = stream.ReadU8();
    count = std::min(received, kMaxDisplayElements);
    for (uint32_t i = 0; i < count; ++i) {
        elements[i].kind = stream.ReadU8();
        elements[i].second = stream.ReadU8();
        elements[i].third = stream.ReadU8();
    }
    stream.Skip(uint64_t{received - count} * kElementBits);
}

}  // namespace Kesta::Protocol::UI
