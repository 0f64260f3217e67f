#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace Mirlo::USB::Pcap {

// The link type of captures whose records open with the pseudo-header of the Windows USB capture
// driver; analysers read it on every system.
inline constexpr uint16_t kLinkTypeUsbPcap = 249;

// The pseudo-header's length: bulk and interrupt records, and control records with their stage.
inline constexpr std::size_t kHeaderLength = 27;
inline constexpr std::size_t kControlHeaderLength = 28;

// Transfer types as the pseudo-header numbers them (not as USB does).
enum class TransferKind : uint8_t {
    Isochronous = 0,
    Interrupt = 1,
    Control = 2,
    Bulk = 3,
};

enum class ControlStage : uint8_t {
    Setup = 0,
    Data = 1,
    Status = 2,
    Complete = 3,
};

// The request blocks of the system's USB stack that the records name.
enum class UrbFunction : uint16_t {
    ControlTransfer = 0x0008,
    BulkOrInterruptTransfer = 0x0009,
    GetDescriptorFromDevice = 0x000B,
    VendorDevice = 0x0017,
};

// Outcomes as the system's USB stack reports them.
inline constexpr uint32_t kStatusSuccess = 0;
inline constexpr uint32_t kStatusTransactionError = 0xC0000011;
inline constexpr uint32_t kStatusTimeout = 0xC0006000;

// Set in the info byte on records that go from the device to the host: completions.
inline constexpr uint8_t kInfoFromDevice = 0x01;

// One record's pseudo-header. Control records carry their stage; the others none.
struct UsbPcapHeader {
    uint64_t requestId = 0;
    uint32_t status = kStatusSuccess;
    UrbFunction function = UrbFunction::BulkOrInterruptTransfer;
    uint8_t info = 0;
    uint16_t bus = 0;
    uint16_t device = 0;
    uint8_t endpoint = 0;  // bit 7 set for IN
    TransferKind transfer = TransferKind::Bulk;
    uint32_t dataLength = 0;
    ControlStage stage = ControlStage::Setup;  // control records only

    bool IsCompletion() const { return (info & kInfoFromDevice) != 0; }
    std::size_t Length() const
    {
        return transfer == TransferKind::Control ? kControlHeaderLength : kHeaderLength;
    }
};

// Writes the header little-endian at the start of out, which holds at least Length() bytes.
void EncodeHeader(const UsbPcapHeader& header, std::span<uint8_t> out);

// The header at the start of a record, when the record holds one whose own length agrees with its
// transfer type, and whose data length fits the record. Unknown transfer types are refused.
std::optional<UsbPcapHeader> DecodeHeader(std::span<const uint8_t> record);

}  // namespace Mirlo::USB::Pcap
