/*
 * Converts the USB pseudo-header between its struct and its little-endian bytes; EncodeHeader
 * writes exactly Length() bytes, and DecodeHeader accepts a record only when its length field,
 * transfer kind, stage and data length all agree with the bytes present.
 */
#include "usb/pcap/UsbPcapHeader.h"

#include "usb/pcap/LittleEndian.h"

namespace Mirlo::USB::Pcap {

void EncodeHeader(const UsbPcapHeader& header, std::span<uint8_t> out)
{
    CLittleEndianWriter write(out);
    // 27 bytes in field order, 28 with the control stage.
    write.U16(static_cast<uint16_t>(header.Length()));
    write.U64(header.requestId);
    write.U32(header.status);
    write.U16(static_cast<uint16_t>(header.function));
    write.U8(header.info);
    write.U16(header.bus);
    write.U16(header.device);
    write.U8(header.endpoint);
    write.U8(static_cast<uint8_t>(header.transfer));
    write.U32(header.dataLength);
    if (header.transfer == TransferKind::Control)
        write.U8(static_cast<uint8_t>(header.stage));
}

std::optional<UsbPcapHeader> DecodeHeader(std::span<const uint8_t> record)
{
    if (record.size() < kHeaderLength)
        return std::nullopt;
    CLittleEndianReader read(record);
    UsbPcapHeader header;
    const uint16_t length = read.U16();
    header.requestId = read.U64();
    header.status = read.U32();
    header.function = static_cast<UrbFunction>(read.U16());
    header.info = read.U8();
    header.bus = read.U16();
    header.device = read.U16();
    header.endpoint = read.U8();
    const uint8_t transfer = read.U8();
    header.dataLength = read.U32();
    // Transfer kinds 0 to 3 are accepted; the function value is kept as read, even when it names
    // no enumerator.
    if (transfer > static_cast<uint8_t>(TransferKind::Bulk))
        return std::nullopt;
    header.transfer = static_cast<TransferKind>(transfer);
    // Checked before the stage byte is read: a control record must hold 28 bytes, so a 27-byte
    // record that claims control is refused here.
    if (length != header.Length() || record.size() < length)
        return std::nullopt;
    if (header.transfer == TransferKind::Control) {
        const uint8_t stage = read.U8();
        if (stage > static_cast<uint8_t>(ControlStage::Complete))
            return std::nullopt;
        header.stage = static_cast<ControlStage>(stage);
    }
    // length is at most the record's size here, so the subtraction cannot wrap.
    if (header.dataLength > record.size() - length)
        return std::nullopt;
    return header;
}

}  // namespace Mirlo::USB::Pcap
