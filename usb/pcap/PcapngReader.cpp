/*
 * Parses a pcapng file held in memory into its USB records, block by block: NextBlock checks each
 * block's frame against the file, Block dispatches by type, section headers reset the interface
 * list, interface descriptions add a link type, and enhanced packets of the USB link type become
 * records with their pseudo-header, data and comments. The first failure stores a message with the
 * block's offset and stops the walk, keeping the records read so far.
 */
#include "usb/pcap/PcapngReader.h"

#include "usb/pcap/LittleEndian.h"
#include "usb/pcap/PcapngBlocks.h"

#include <algorithm>
#include <optional>

namespace Mirlo::USB::Pcap {

namespace {

// The longest block that a capture may hold: more than any USB transfer with its pseudo-header.
constexpr uint32_t kLongestBlock = 64 * 1024 * 1024;

uint32_t U32At(std::span<const uint8_t> bytes, std::size_t offset)
{
    // Callers pass offsets whose four bytes lie inside bytes.
    return CLittleEndianReader(bytes.subspan(offset, 4)).U32();
}

// The comments among a block's options; none when the options run past the block.
std::optional<std::string> Comments(std::span<const uint8_t> options)
{
    std::string comments;
    std::size_t at = 0;
    // Each option is a 2-byte code and a 2-byte length, then the value padded to 4; options with
    // no end option still yield what was gathered.
    while (at + 4 <= options.size()) {
        CLittleEndianReader read(options.subspan(at, 4));
        const uint16_t code = read.U16();
        const uint16_t length = read.U16();
        if (code == kOptionEnd)
            return comments;
        at += 4;
        // A value longer than the room left fails the whole block.
        if (length > options.size() - at)
            return std::nullopt;
        if (code == kOptionComment) {
            // Several comments join with newlines: "a" then "b" gives "a\nb".
            if (!comments.empty())
                comments += '\n';
            comments.append(reinterpret_cast<const char*>(options.data() + at), length);
        }
        // A padded length may step past the end, which ends the loop.
        at += PaddedTo4(length);
    }
    return comments;
}

class CCaptureReader {
public:
    explicit CCaptureReader(std::span<const uint8_t> file) : m_file(file) {}

    CaptureContents Read()
    {
        std::size_t at = 0;
        // An error stops the walk after the block that failed.
        while (at < m_file.size() && m_contents.error.empty())
            at = NextBlock(at);
        return std::move(m_contents);
    }

private:
    void Fail(std::size_t at, const std::string& why)
    {
        m_contents.error = "block at byte " + std::to_string(at) + ": " + why;
    }

    // Reads the block at the offset; returns where the next one starts.
    std::size_t NextBlock(std::size_t at)
    {
        // The loop keeps at below the size, so the subtraction cannot wrap.
        if (m_file.size() - at < kBlockFrame) {
            Fail(at, "the file ends inside a block's frame");
            return at;
        }
        const uint32_t type = U32At(m_file, at);
        const uint32_t length = U32At(m_file, at + 4);
        // The checks run in order: the first block must be a section header, and the length must
        // hold at least the frame, be a multiple of 4 and at most 64 MiB, fit the rest of the
        // file, and match the copy in its last four bytes; only then is the body read.
        if (at == 0 && type != kSectionHeaderType)
            Fail(at, "the file does not start with a pcapng section header");
        else if (length < kBlockFrame || length % 4 != 0 || length > kLongestBlock)
            Fail(at, "a block length of " + std::to_string(length));
        else if (length > m_file.size() - at)
            Fail(at, "the block runs past the end of the file");
        else if (U32At(m_file, at + length - 4) != length)
            Fail(at, "the block's two lengths differ");
        else
            Block(at, type, m_file.subspan(at + 8, length - kBlockFrame));
        // After a failure the returned offset goes unused, since the error ends Read's loop.
        return at + length;
    }

    // The body excludes the type and leading length before it and the trailing length after it;
    // unknown block types are skipped.
    void Block(std::size_t at, uint32_t type, std::span<const uint8_t> body)
    {
        if (type == kSectionHeaderType)
            SectionHeader(at, body);
        else if (type == kInterfaceDescriptionType)
            InterfaceDescription(at, body);
        else if (type == kEnhancedPacketType)
            EnhancedPacket(at, body);
    }

    void SectionHeader(std::size_t at, std::span<const uint8_t> body)
    {
        // 16 bytes: the byte-order magic, two version numbers and the 8-byte section length.
        if (body.size() < 16) {
            Fail(at, "a section header too short for its fields");
            return;
        }
        // A section in the other byte order reads a different value here.
        if (U32At(body, 0) != kByteOrderMagic) {
            Fail(at, "a section in the other byte order, or no section at all");
            return;
        }
        // Interface numbers count from each section's start, so a new section forgets the earlier
        // link types.
        m_linkTypes.clear();
    }

    void InterfaceDescription(std::size_t at, std::span<const uint8_t> body)
    {
        // 8 bytes: link type, reserved field and snapshot length; only the link type is kept.
        if (body.size() < 8) {
            Fail(at, "an interface description too short for its fields");
            return;
        }
        m_linkTypes.push_back(CLittleEndianReader(body).U16());
    }

    void EnhancedPacket(std::size_t at, std::span<const uint8_t> body)
    {
        // 20 bytes: interface, two timestamp halves, captured and original lengths; the original
        // length is not read.
        constexpr std::size_t kFields = kPacketFieldsEnd - 8;
        if (body.size() < kFields) {
            Fail(at, "a packet block too short for its fields");
            return;
        }
        CLittleEndianReader read(body);
        const uint32_t interface = read.U32();
        const uint64_t high = read.U32();
        const uint64_t low = read.U32();
        const uint32_t captured = read.U32();
        if (interface >= m_linkTypes.size()) {
            Fail(at, "a packet of interface " + std::to_string(interface) +
                         ", which the section does not describe");
            return;
        }
        // body.size() is at least kFields here, so the subtraction cannot wrap.
        if (captured > body.size() - kFields) {
            Fail(at, "a packet whose captured length runs past its block");
            return;
        }
        // Packets of other link types are skipped without an error.
        if (m_linkTypes[interface] != kLinkTypeUsbPcap)
            return;
        const std::span<const uint8_t> packet = body.subspan(kFields, captured);
        const std::optional<UsbPcapHeader> header = DecodeHeader(packet);
        if (!header) {
            Fail(at, "a USB record whose pseudo-header does not fit it");
            return;
        }
        const std::optional<std::string> comments =
            Comments(body.subspan(std::min(body.size(), kFields + PaddedTo4(captured))));
        if (!comments) {
            Fail(at, "a packet whose options run past its block");
            return;
        }
        // DecodeHeader checked that the data fits after the header; bytes of the packet beyond
        // dataLength are dropped.
        const std::span<const uint8_t> data = packet.subspan(header->Length(), header->dataLength);
        // The timestamp rejoins its halves: high 1 and low 2 give 0x100000002.
        m_contents.records.push_back({(high << 32) | low, *header,
                                      std::vector<uint8_t>(data.begin(), data.end()), *comments});
    }

    std::span<const uint8_t> m_file;
    std::vector<uint16_t> m_linkTypes;  // of the current section's interfaces
    CaptureContents m_contents;
};

}  // namespace

CaptureContents ReadCapture(std::span<const uint8_t> file)
{
    return CCaptureReader(file).Read();
}

}  // namespace Mirlo::USB::Pcap
