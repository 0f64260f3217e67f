/*
 * Encodes a capture's pcapng blocks into buffers that the caller sizes: EncodeFileStart writes the
 * section header and the interface once, and for each record PacketBlock::Size gives the room that
 * EncodePacketBlock then fills with the fields, the pseudo-header and data, padding, an optional
 * comment and the trailing length.
 */
#include "usb/pcap/PcapngBlocks.h"

#include "usb/pcap/LittleEndian.h"
#include "usb/pcap/UsbPcapHeader.h"

#include <algorithm>

namespace Mirlo::USB::Pcap {

namespace {

std::size_t CommentOptionsSize(std::string_view comment)
{
    // The comment option and the end of the options.
    return comment.empty() ? 0 : 4 + PaddedTo4(comment.size()) + 4;
}

void Bytes(CLittleEndianWriter& write, std::span<const uint8_t> bytes)
{
    for (const uint8_t byte : bytes)
        write.U8(byte);
}

void Padding(CLittleEndianWriter& write, std::size_t size)
{
    // Zeros from size up to the next multiple of 4: none for 32, three for 29.
    for (std::size_t i = size; i < PaddedTo4(size); ++i)
        write.U8(0);
}

}  // namespace

std::size_t EncodeFileStart(std::span<uint8_t> out)
{
    CLittleEndianWriter write(out);
    write.U32(kSectionHeaderType);
    write.U32(kSectionHeaderSize);
    write.U32(kByteOrderMagic);
    write.U16(1);  // version 1.0
    write.U16(0);
    write.U64(UINT64_MAX);  // the section's length is not known in advance
    write.U32(kSectionHeaderSize);

    write.U32(kInterfaceDescriptionType);
    write.U32(kInterfaceDescriptionSize);
    write.U16(kLinkTypeUsbPcap);
    write.U16(0);
    write.U32(0);  // no snapshot length
    write.U32(kInterfaceDescriptionSize);
    return write.Written();
}

std::size_t PacketBlock::Size() const
{
    // A 27-byte header with 5 bytes of data and no comment gives 28 + 32 + 0 + 4 = 64 bytes.
    return kPacketFieldsEnd + PaddedTo4(header.size() + data.size()) + CommentOptionsSize(comment) +
           4;
}

std::size_t EncodePacketBlock(const PacketBlock& block, std::span<uint8_t> out)
{
    const auto size = static_cast<uint32_t>(block.Size());
    const auto captured = static_cast<uint32_t>(block.header.size() + block.data.size());
    CLittleEndianWriter write(out);
    write.U32(kEnhancedPacketType);
    write.U32(size);
    write.U32(0);  // the one interface
    write.U32(static_cast<uint32_t>(block.timestampMicroseconds >> 32));
    write.U32(static_cast<uint32_t>(block.timestampMicroseconds));
    write.U32(captured);
    // An original length given smaller than the captured length, such as the default 0, is raised
    // to the captured length.
    write.U32(std::max(block.originalLength, captured));
    // The data goes in with memcpy's speed: a block of the update is tens of kilobytes.
    std::copy(block.header.begin(), block.header.end(), out.begin() + kPacketFieldsEnd);
    std::copy(block.data.begin(), block.data.end(),
              out.begin() + kPacketFieldsEnd + block.header.size());
    // The padding covers the header and data together, so it is written once, after both.
    CLittleEndianWriter rest(out.subspan(kPacketFieldsEnd + captured));
    Padding(rest, captured);
    if (!block.comment.empty()) {
        rest.U16(kOptionComment);
        rest.U16(static_cast<uint16_t>(block.comment.size()));
        Bytes(rest, std::span(reinterpret_cast<const uint8_t*>(block.comment.data()),
                              block.comment.size()));
        Padding(rest, block.comment.size());
        rest.U16(kOptionEnd);
        rest.U16(0);
    }
    // The trailing length repeats the leading one, which ReadCapture checks.
    rest.U32(size);
    return size;
}

}  // namespace Mirlo::USB::Pcap
