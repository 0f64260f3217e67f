#pragma once

#include "protocol/port/BodyMsg.h"

#include <array>
#include <cstdint>

namespace Kesta::Protocol::IT {

// Asks for the instrument's memories and their regions.
class CQryInfo : public Port::CEmptyMsg<0> {
public:
    using CEmptyMsg::CEmptyMsg;
};

// One region of a memory: where it starts and how it divides into sectors. Entry: u32 start,
// u32 sector count, u32 sector size, and from protocol version 3 on 8 plain bytes and a u32
// that mean nothing to the computer.
struct MemoryRegion {
    uint32_t start = 0;
    uint32_t sectorCount = 0;
    uint32_t sectorSize = 0;
    std::array<uint8_t, 8> extra{};
    uint32_t extraValue = 0;
};

struct MemoryList {
    static constexpr uint32_t kMaxRegions = 16;

    uint16_t count = 0;
    std::array<MemoryRegion, kMaxRegions> regions{};
};

// Body: three lists, each a u16 count and count region entries. Whether an entry carries its
// extra fields follows the version that this protocol endpoint was constructed with, not the
// version in the received frame.
class CRpyInfo : public Port::CBodyMsg {
public:
    static constexpr uint32_t kId = 1;
    static constexpr uint32_t kLists = 3;

    explicit CRpyInfo(Port::CProtocolBase& protocol) : CBodyMsg(protocol, kId) {}

    std::array<MemoryList, kLists> lists{};

private:
    // Writes the entries of a list whose count is 1 to kMaxRegions; a larger count goes out
    // alone, as the reader would meet it.
    void WriteBody(CBitStreamO& stream, bool sevenBit) override;
    // A count above kMaxRegions is kept, its entries are not read, and the stream is marked
    // overrun: the rest of the body can no longer be found, so the reply is not to be used.
    void ReadBody(CBitStreamI& stream, bool sevenBit) override;
};

}  // namespace Kesta::Protocol::IT
