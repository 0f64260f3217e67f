/*
 * Turns the fuzzer's bytes into a FrameInput and back. Read takes the settings byte, then cuts the
 * rest into length-prefixed steps, and Write lays the steps out the same way. Unless the raw bit
 * is set, Read seals each transfer of two bytes or more: it writes the transfer's size into the
 * first four bytes and a CRC into the trailer, so the port's length and CRC checks pass.
 */
#include "fuzz/FrameInput.h"

#include "protocol/port/Crc16.h"
#include "protocol/port/PortUSBBase.h"

#include <algorithm>

namespace Fuzz {

namespace {

using Kesta::Port::CPortUSBBase;

// Bit masks and shift of the settings byte. FromByte ignores bits 6 and 7, and ToByte writes them
// as zero.
constexpr uint8_t kSevenBit = 0x01;
constexpr uint8_t kVersionShift = 1;
constexpr uint8_t kVersionMask = 0x07;
constexpr uint8_t kUseDisplay = 0x10;
constexpr uint8_t kRaw = 0x20;

// Writes the low width bytes of value at offset at, most significant first. For example, value
// 0x0102 with width 2 gives 01 02. The caller must size bytes so that at + width fits.
void PutBigEndian(std::vector<uint8_t>& bytes, size_t at, uint64_t value, size_t width)
{
    for (size_t i = 0; i < width; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * (width - 1 - i)));
}

// The length field and the CRC that the frame's size and bytes call for.
void Seal(std::vector<uint8_t>& frame)
{
    // A transfer shorter than the smallest frame is left as it is, so the port's size check still
    // sees short transfers.
    if (frame.size() < CPortUSBBase::kMinFrameSize)
        return;
    // Writes the whole frame's size, so a 20-byte transfer starts 00 00 00 14. This has to come
    // before the CRC, which covers these bytes.
    PutBigEndian(frame, 0, frame.size(), 4);
    const size_t covered = frame.size() - CPortUSBBase::kTrailerSize;
    PutBigEndian(frame, covered, Kesta::Port::Crc16(frame.data(), covered), 2);
}

}  // namespace

FrameSettings FrameSettings::FromByte(uint8_t byte)
{
    // For example, 0x35 (0011 0101) gives sevenBit true, itVersion (0x35 >> 1) & 7 = 2, useDisplay
    // true and raw true.
    return {(byte & kSevenBit) != 0, static_cast<uint8_t>((byte >> kVersionShift) & kVersionMask),
            (byte & kUseDisplay) != 0, (byte & kRaw) != 0};
}

uint8_t FrameSettings::ToByte() const
{
    return static_cast<uint8_t>((sevenBit ? kSevenBit : 0) |
                                (itVersion & kVersionMask) << kVersionShift |
                                (useDisplay ? kUseDisplay : 0) | (raw ? kRaw : 0));
}

FrameInput FrameInput::Read(std::span<const uint8_t> data)
{
    FrameInput input;
    // Empty input gives the default settings and no steps.
    if (data.empty())
        return input;
    input.settings = FrameSettings::FromByte(data[0]);
    data = data.subspan(1);
    // A single leftover byte cannot hold a length, so it is dropped.
    while (data.size() >= 2) {
        // The length is clamped to what is left. For example, 00 05 AA BB gives a two-byte step
        // holding AA BB.
        const size_t length = std::min<size_t>(data[0] << 8 | data[1], data.size() - 2);
        const auto bytes = data.subspan(2, length);
        data = data.subspan(2 + length);
        if (bytes.empty()) {
            input.steps.push_back(FrameStep::Update());
        } else if (bytes.size() == 1) {
            // Any byte value maps to one of the four events; 7 gives ReadFailed (3).
            input.steps.push_back(FrameStep::On(static_cast<FrameEvent>(bytes[0] % 4)));
        } else {
            std::vector<uint8_t> transfer(bytes.begin(), bytes.end());
            if (!input.settings.raw)
                Seal(transfer);
            input.steps.push_back(FrameStep::Received(std::move(transfer)));
        }
    }
    return input;
}

std::vector<uint8_t> FrameInput::Write() const
{
    std::vector<uint8_t> data{settings.ToByte()};
    for (const FrameStep& step : steps) {
        std::vector<uint8_t> bytes;
        switch (step.kind) {
        case FrameStep::Kind::Transfer: bytes = step.transfer; break;
        case FrameStep::Kind::PressUpdate: break;
        case FrameStep::Kind::Event: bytes = {static_cast<uint8_t>(step.event)}; break;
        }
        const size_t at = data.size();
        data.resize(at + 2);
        // Writes the step's byte count as a big-endian u16, as Read expects. An Update step writes
        // length zero, and an event writes length one.
        PutBigEndian(data, at, bytes.size(), 2);
        data.insert(data.end(), bytes.begin(), bytes.end());
    }
    return data;
}

}  // namespace Fuzz
