/*
 * Writes and reads the instrument's frames for tests. MakeFrame lays out four big-endian 32-bit
 * fields, then the body, then a big-endian CRC-16 of everything before it. SplitFrame checks the
 * length field and that CRC before it takes the fields back out.
 */
#include "tests/support/Frames.h"

#include "protocol/port/Crc16.h"
#include "protocol/port/PortUSBBase.h"

#include <cstddef>

namespace Mirlo::Test {

namespace {

constexpr uint32_t kHeaderSize = Kesta::Port::CPortUSBBase::kHeaderSize;
constexpr uint32_t kMinFrameSize = Kesta::Port::CPortUSBBase::kMinFrameSize;

void AppendBigEndian(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    // The most significant byte comes first: the value 0x0102 with bytes 2 gives 0x01 then 0x02,
    // and any bits above the count are dropped.
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

uint32_t ReadBigEndian(std::span<const uint8_t> bytes, size_t offset, int count)
{
    uint32_t value = 0;
    // Nothing here checks bounds; SplitFrame checks the frame's size before it reads.
    for (int i = 0; i < count; ++i)
        value = (value << 8) | bytes[offset + static_cast<size_t>(i)];
    return value;
}

}  // namespace

std::vector<uint8_t> MakeFrame(uint32_t protocolId, uint32_t version, uint32_t msgId,
                               std::span<const uint8_t> body)
{
    std::vector<uint8_t> frame;
    // The length field counts the whole frame: kMinFrameSize plus the body.
    AppendBigEndian(frame, static_cast<uint32_t>(kMinFrameSize + body.size()), 4);
    AppendBigEndian(frame, protocolId, 4);
    AppendBigEndian(frame, version, 4);
    AppendBigEndian(frame, msgId, 4);
    frame.insert(frame.end(), body.begin(), body.end());
    // The CRC covers every byte from the length field to the end of the body.
    AppendBigEndian(frame, Kesta::Port::Crc16(frame.data(), frame.size()), 2);
    return frame;
}

std::optional<FrameParts> SplitFrame(std::span<const uint8_t> frame)
{
    // The size is checked first, so every later read stays inside the frame.
    if (frame.size() < kMinFrameSize || ReadBigEndian(frame, 0, 4) != frame.size())
        return std::nullopt;
    // The last two bytes hold the CRC; everything before them is what it covers.
    const size_t covered = frame.size() - 2;
    if (ReadBigEndian(frame, covered, 2) != Kesta::Port::Crc16(frame.data(), covered))
        return std::nullopt;
    FrameParts parts;
    parts.protocolId = ReadBigEndian(frame, 4, 4);
    parts.version = ReadBigEndian(frame, 8, 4);
    parts.msgId = ReadBigEndian(frame, 12, 4);
    // The body runs from the end of the header up to the CRC.
    parts.body.assign(frame.begin() + kHeaderSize, frame.begin() + static_cast<ptrdiff_t>(covered));
    return parts;
}

std::vector<uint8_t> BigEndian32(uint32_t value)
{
    std::vector<uint8_t> bytes;
    AppendBigEndian(bytes, value, 4);
    return bytes;
}

}  // namespace Mirlo::Test
