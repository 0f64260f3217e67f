#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace Mirlo::USB::Pcap {

// The blocks of a pcapng file that our captures are made of: one section header without options
// (nothing about the computer, its system or its user), one interface of the USB link type, and
// one enhanced packet block per record, with an optional comment.
inline constexpr uint32_t kSectionHeaderType = 0x0A0D0D0A;
inline constexpr uint32_t kInterfaceDescriptionType = 0x00000001;
inline constexpr uint32_t kEnhancedPacketType = 0x00000006;
inline constexpr uint32_t kByteOrderMagic = 0x1A2B3C4D;
inline constexpr uint16_t kOptionEnd = 0;
inline constexpr uint16_t kOptionComment = 1;

// Type, total length, and the total length again at the end.
inline constexpr std::size_t kBlockFrame = 12;
inline constexpr std::size_t kSectionHeaderSize = 28;
inline constexpr std::size_t kInterfaceDescriptionSize = 20;
// An enhanced packet block's fields before its data, counting the type and the length.
inline constexpr std::size_t kPacketFieldsEnd = 28;

constexpr std::size_t PaddedTo4(std::size_t size)
{
    return (size + 3) & ~std::size_t{3};
}

// Writes the section header and the one interface into out, which holds both.
std::size_t EncodeFileStart(std::span<uint8_t> out);

// What one enhanced packet block carries: the pseudo-header and the captured part of the data,
// written one after the other as the record, and how long the record was before any cut.
struct PacketBlock {
    uint64_t timestampMicroseconds = 0;
    std::span<const uint8_t> header;
    std::span<const uint8_t> data;
    uint32_t originalLength = 0;
    std::string_view comment;  // none when empty

    std::size_t Size() const;
};

// Writes the block into out, which holds its Size(); returns that size.
std::size_t EncodePacketBlock(const PacketBlock& block, std::span<uint8_t> out);

}  // namespace Mirlo::USB::Pcap
