// The reader takes every length from the file as a claim to check: a file cut short, a block
// whose lengths disagree, a packet longer than its block or a pseudo-header longer than its packet
// end the reading with the reason and the block's place, keeping the records before it.
#include "usb/pcap/PcapngBlocks.h"
#include "usb/pcap/PcapngReader.h"
#include "usb/pcap/UsbPcapHeader.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace Mirlo::USB::Pcap;
using Bytes = std::vector<uint8_t>;

// Our file start, then two bulk records of 3 bytes each.
Bytes TwoRecords()
{
    Bytes file(kSectionHeaderSize + kInterfaceDescriptionSize);
    EncodeFileStart(file);
    for (uint64_t id : {1, 2}) {
        UsbPcapHeader header;
        header.requestId = id;
        header.endpoint = 0x02;
        header.dataLength = 3;
        std::array<uint8_t, kHeaderLength> headerBytes{};
        EncodeHeader(header, headerBytes);
        const Bytes data{0xA, 0xB, 0xC};
        const PacketBlock block{id, headerBytes, data, kHeaderLength + 3, id == 2 ? "note" : ""};
        const std::size_t at = file.size();
        file.resize(at + block.Size());
        EncodePacketBlock(block, std::span(file).subspan(at));
    }
    return file;
}

constexpr std::size_t kFirstPacket = kSectionHeaderSize + kInterfaceDescriptionSize;
// The block's fields, the pseudo-header with its 3 bytes padded to 32, the closing length.
constexpr std::size_t kSecondPacket = kFirstPacket + kPacketFieldsEnd + 32 + 4;

void PutU32(Bytes& file, std::size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        file[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

TEST(PcapngReader, ReadsWhatTheWriterWrote)
{
    const CaptureContents contents = ReadCapture(TwoRecords());
    ASSERT_EQ(contents.error, "");
    ASSERT_EQ(contents.records.size(), 2u);
    EXPECT_EQ(contents.records[1].header.requestId, 2u);
    EXPECT_EQ(contents.records[1].timestamp, 2u);
    EXPECT_EQ(contents.records[1].data, (Bytes{0xA, 0xB, 0xC}));
    EXPECT_EQ(contents.records[1].comment, "note");
}

struct Damage {
    const char* name;
    std::function<void(Bytes&)> apply;
    std::size_t recordsKept;
    const char* why;
};

TEST(PcapngReader, RefusesLengthsThatTheFileDoesNotBearOut)
{
    const Damage damages[] = {
        {"cut inside a block", [](Bytes& f) { f.resize(f.size() - 5); }, 1,
         "runs past the end of the file"},
        {"cut inside a frame", [](Bytes& f) { f.resize(kSecondPacket + 6); }, 1,
         "ends inside a block's frame"},
        {"lengths disagree", [](Bytes& f) { PutU32(f, f.size() - 4, 12); }, 1,
         "two lengths differ"},
        {"length not a multiple of 4", [](Bytes& f) { PutU32(f, kFirstPacket + 4, 61); }, 0,
         "a block length of 61"},
        {"captured past the block", [](Bytes& f) { PutU32(f, kFirstPacket + 20, 4000); }, 0,
         "runs past its block"},
        {"pseudo-header longer than the packet",
         [](Bytes& f) { PutU32(f, kFirstPacket + 28 + 23, 1000); }, 0,
         "pseudo-header does not fit"},
        {"no such interface", [](Bytes& f) { PutU32(f, kFirstPacket + 8, 1); }, 0, "interface 1"},
        {"other byte order", [](Bytes& f) { PutU32(f, 8, 0x4D3C2B1A); }, 0, "other byte order"},
        {"not pcapng", [](Bytes& f) { PutU32(f, 0, 0xA1B2C3D4); }, 0, "does not start"},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        Bytes file = TwoRecords();
        damage.apply(file);
        const CaptureContents contents = ReadCapture(file);
        EXPECT_NE(contents.error.find(damage.why), std::string::npos) << contents.error;
        EXPECT_EQ(contents.records.size(), damage.recordsKept);
    }
}

}  // namespace
