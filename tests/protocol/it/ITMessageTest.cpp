/*
 * Tests the IT message set through the recording endpoint `it` of ITEndpointTest, which UseVersion
 * can replace with one of another version. Cases pairs ids 0 to 21 with writers and expected
 * bodies, and the shared helpers run round-trip and short-body checks over them in both forms.
 * Further tests fix the shared acknowledgement shape and the data frame size. They also cover how
 * the memory reply and memory write depend on the endpoint's version, and the refusal of memory
 * lists with more than 16 regions.
 */
#include "ITTestEndpoint.h"

#include <string>

namespace Kesta::Protocol::IT::Test {
namespace {

using Case = MessageCase<CITBase>;

// Works for any acknowledgement type, since each one has a result field and is built from the
// endpoint alone.
template <typename Ack>
Bytes WriteAck(CITBase& it, uint16_t result)
{
    Ack ack(it);
    ack.result = result;
    return Encode(ack);
}

const Bytes kBlock{0x00, 0x7F, 0x80, 0xFF, 0x55};
const Bytes kExtra{1, 2, 3, 4, 5, 6, 7, 0x88};

// The seed offsets every field so regions differ. For example, seed 2 gives start 0x08000002 with
// 66 sectors of 0x10002 bytes.
MemoryRegion Region(uint32_t seed)
{
    MemoryRegion region;
    region.start = 0x08000000 + seed;
    region.sectorCount = 64 + seed;
    region.sectorSize = 0x10000 + seed;
    std::copy(kExtra.begin(), kExtra.end(), region.extra.begin());
    region.extraValue = 0xA5A5A5A5 + seed;
    return region;
}

// In 8-bit form a region is 12 bytes without extras and 12 + 8 + 4 = 24 bytes with them. These are
// the per-entry sizes that the version test expects for versions 2 and 3.
std::vector<Field> RegionFields(uint32_t seed, bool extras)
{
    const MemoryRegion region = Region(seed);
    std::vector<Field> fields{F32(region.start), F32(region.sectorCount), F32(region.sectorSize)};
    if (extras) {
        for (uint8_t byte : kExtra)
            fields.push_back(U8(byte));
        fields.push_back(F32(region.extraValue));
    }
    return fields;
}

// Lists of 0, 1 and 2 regions.
CRpyInfo MemoryReply(CITBase& it)
{
    // lists[0] keeps its default, and the tests expect its count to be 0.
    CRpyInfo reply(it);
    reply.lists[1].count = 1;
    reply.lists[1].regions[0] = Region(0);
    reply.lists[2].count = 2;
    reply.lists[2].regions[0] = Region(1);
    reply.lists[2].regions[1] = Region(2);
    return reply;
}

std::vector<Field> MemoryReplyFields(bool extras)
{
    // Each list is its F16 count followed by its regions: count 0, count 1 with region 0, then
    // count 2 with regions 1 and 2.
    std::vector<Field> fields{F16(0), F16(1)};
    for (const auto& part :
         {RegionFields(0, extras), {F16(2)}, RegionFields(1, extras), RegionFields(2, extras)})
        fields.insert(fields.end(), part.begin(), part.end());
    return fields;
}

// Every message with fields that differ from their defaults, as a version-3 endpoint writes it.
const std::vector<Case>& Cases()
{
    // Static, so the list is built once and shared by the round-trip and short-body tests.
    static const std::vector<Case> cases{
        {0, "CQryInfo", WriteDefault<CQryInfo>, {}},
        {1, "CRpyInfo",
         [](CITBase& it) {
             CRpyInfo reply = MemoryReply(it);
             return Encode(reply);
         },
         MemoryReplyFields(true)},
        {2,
         "CReqXfrBegin",
         [](CITBase& it) {
             CReqXfrBegin request(it);
             request.memory = 1;
             request.region = 2;
             request.address = 0x08004000;
             request.length = 0x00380000;
             return Encode(request);
         },
         {F16(1), F16(2), F32(0x08004000), F32(0x00380000)}},
        {3, "CAckXfrBegin", [](CITBase& it) { return WriteAck<CAckXfrBegin>(it, 0); }, {F16(0)}},
        {4,
         "CReqXfrData",
         [](CITBase& it) {
             CReqXfrData request(it);
             // The length field is written first as F32(5), then the 5 bytes themselves.
             request.length = static_cast<uint32_t>(kBlock.size());
             // kBlock is a namespace-level constant, so the pointer stays valid when Encode reads
             // it.
             request.data = kBlock.data();
             return Encode(request);
         },
         {F32(5), FBytes(kBlock)}},
        {5, "CAckXfrData", [](CITBase& it) { return WriteAck<CAckXfrData>(it, 1); }, {F16(1)}},
        {6,
         "CReqXfrEnd",
         [](CITBase& it) {
             CReqXfrEnd request(it);
             request.checksum = 0xBEEF;
             return Encode(request);
         },
         {F16(0xBEEF)}},
        {7, "CAckXfrEnd", [](CITBase& it) { return WriteAck<CAckXfrEnd>(it, 2); }, {F16(2)}},
        {8,
         "CReqErase",
         [](CITBase& it) {
             CReqErase request(it);
             request.memory = 2;
             request.region = 1;
             request.sector = 37;
             return Encode(request);
         },
         {F16(2), F16(1), F32(37)}},
        {9, "CAckErase", [](CITBase& it) { return WriteAck<CAckErase>(it, 3); }, {F16(3)}},
        {10, "CReqReset", WriteDefault<CReqReset>, {}},
        {11, "CAckReset", [](CITBase& it) { return WriteAck<CAckReset>(it, 4); }, {F16(4)}},
        {12,
         "CReqChecksum",
         [](CITBase& it) {
             CReqChecksum request(it);
             request.opaque1 = 0x12;
             request.opaque2 = 0x92;
             request.opaque3 = 0x56789ABC;
             request.opaque4 = 0xDEF01234;
             return Encode(request);
         },
         {U8(0x12), U8(0x92), F32(0x56789ABC), F32(0xDEF01234)}},
        {13,
         "CRpyChecksum",
         [](CITBase& it) {
             CRpyChecksum reply(it);
             reply.opaque1 = 1;
             reply.opaque2 = 0xFFFFFFFF;
             return Encode(reply);
         },
         {U8(1), F32(0xFFFFFFFF)}},
        {14,
         "CReqMemDump",
         [](CITBase& it) {
             CReqMemDump request(it);
             request.memory = 2;
             request.region = 3;
             request.address = 0x100;
             request.length = 0x40;
             return Encode(request);
         },
         {F16(2), F16(3), F32(0x100), F32(0x40)}},
        {15,
         "CAckMemDump",
         [](CITBase& it) {
             CAckMemDump ack(it);
             ack.result = 7;
             ack.length = static_cast<uint32_t>(kBlock.size());
             ack.data = kBlock.data();
             return Encode(ack);
         },
         {F16(7), F32(5), FBytes(kBlock)}},
        {16,
         "CReqMemWrite",
         [](CITBase& it) {
             CReqMemWrite request(it);
             request.memory = 1;
             request.region = 0;
             request.address = 0x2000;
             request.opaque4 = 0x77;
             request.length = static_cast<uint32_t>(kBlock.size());
             request.data = kBlock.data();
             return Encode(request);
         },
         {F16(1), F16(0), F32(0x2000), F32(0x77), F32(5), FBytes(kBlock)}},
        {17,
         "CAckMemWrite",
         [](CITBase& it) {
             CAckMemWrite ack(it);
             ack.result = 8;
             ack.opaque2 = 0x1234;
             return Encode(ack);
         },
         {F16(8), F32(0x1234)}},
        {18, "CReqUpdRefChecksum", WriteDefault<CReqUpdRefChecksum>, {}},
        {19,
         "CAckUpdRefChecksum",
         [](CITBase& it) { return WriteAck<CAckUpdRefChecksum>(it, 5); },
         {F16(5)}},
        {20, "CReqIdentify", WriteDefault<CReqIdentify>, {}},
        {21, "CAckIdentify", [](CITBase& it) { return WriteAck<CAckIdentify>(it, 6); }, {F16(6)}},
    };
    return cases;
}

using ITMessageTest = ITEndpointTest;

TEST_F(ITMessageTest, EveryMessageHasItsBodyAndReachesItsOwnHandlerInBothForms)
{
    ExpectEveryMessageRoundTrips(port, *it, Cases());
}

TEST_F(ITMessageTest, AcknowledgementsShareOneShapeAndDifferOnlyInTheirId)
{
    // A fresh acknowledgement holds 21 as its result until one is set.
    EXPECT_EQ(CAckErase(*it).result, 21);

    const Bytes data = WriteAck<CAckXfrData>(*it, 9);
    const Bytes erase = WriteAck<CAckErase>(*it, 9);
    // 20 bytes is the 2-byte F16 body plus a frame overhead of 18.
    ASSERT_EQ(data.size(), 20u);
    ASSERT_EQ(erase.size(), 20u);
    // Only the id at bytes 12 to 15 tells the two apart: 5 for data and 9 for erase.
    EXPECT_EQ(U32At(data, 12), 5u);
    EXPECT_EQ(U32At(erase, 12), 9u);
    EXPECT_EQ(Bytes(data.begin(), data.begin() + 12), Bytes(erase.begin(), erase.begin() + 12));
    EXPECT_EQ(BodyOf(data), BodyOf(erase));
}

TEST_F(ITMessageTest, DataFrameIsItsBlockPlus22Bytes)
{
    for (uint32_t n : {0u, 1u, 1000u}) {
        SCOPED_TRACE(n);
        // The log builds up across loop passes, so it is cleared for Last and errors to see only
        // this frame.
        it->Clear();
        const Bytes block(n, 0xC3);
        CReqXfrData request(*it);
        request.length = n;
        request.data = block.data();
        const Bytes frame = Encode(request);
        // 18 bytes of overhead + a 4-byte length + n bytes of block. For example, 1000 gives 1022.
        EXPECT_EQ(frame.size(), n + 22);

        EXPECT_EQ(port.Receive(frame), 0u);
        const CReqXfrData* received = it->Last<CReqXfrData>();
        ASSERT_NE(received, nullptr);
        EXPECT_EQ(received->length, n);
        EXPECT_TRUE(it->errors.empty());
    }
}

TEST_F(ITMessageTest, MemoryReplyEntriesFollowTheEndpointsVersionNotTheFrames)
{
    struct Layout {
        uint32_t version;
        size_t entryBytes;
    };
    for (const Layout& c : {Layout{3, 24}, Layout{2, 12}}) {
        SCOPED_TRACE(c.version);
        // Each layout gets an endpoint of its own version, because the writer and reader follow
        // the endpoint, not the frame.
        CITRecorder& endpoint = UseVersion(c.version);
        CRpyInfo reply = MemoryReply(endpoint);
        const Bytes frame = Encode(reply);
        // Three 2-byte counts plus three regions. For version 3 that is 6 + 72 = 78 bytes, and for
        // version 2 it is 6 + 36 = 42.
        ASSERT_EQ(BodyOf(frame).size(), 3 * 2 + 3 * c.entryBytes);

        // A frame that claims the other version is read the same way.
        const uint32_t otherVersion = c.version == 3 ? 2 : 3;
        // The copy is resealed with the other version in its header, yet must be read with the
        // endpoint's own layout.
        for (const Bytes& received : {frame, WithVersion(frame, otherVersion)}) {
            endpoint.Clear();
            EXPECT_EQ(port.Receive(received), 0u);
            const CRpyInfo* info = endpoint.Last<CRpyInfo>();
            ASSERT_NE(info, nullptr);
            EXPECT_EQ(info->lists[0].count, 0);
            EXPECT_EQ(info->lists[1].count, 1);
            EXPECT_EQ(info->lists[1].regions[0].sectorSize, Region(0).sectorSize);
            EXPECT_EQ(info->lists[2].count, 2);
            EXPECT_EQ(info->lists[2].regions[1].start, Region(2).start);
            // A version-2 endpoint reads no extras, so extraValue keeps its default of 0.
            const uint32_t extraValue = c.version == 3 ? Region(2).extraValue : 0;
            EXPECT_EQ(info->lists[2].regions[1].extraValue, extraValue);
            EXPECT_TRUE(endpoint.errors.empty());
        }
    }
}

TEST_F(ITMessageTest, MemoryWriteCarriesItsFourthFieldOnlyAboveVersion0)
{
    for (uint32_t version : {0u, 1u}) {
        SCOPED_TRACE(version);
        CITRecorder& endpoint = UseVersion(version);
        CReqMemWrite request(endpoint);
        // region is left at its default, which the expected body writes as F16(0).
        request.memory = 1;
        request.address = 0x2000;
        request.opaque4 = 0x77;
        request.length = static_cast<uint32_t>(kBlock.size());
        request.data = kBlock.data();
        const Bytes frame = Encode(request);

        std::vector<Field> fields{F16(1), F16(0), F32(0x2000)};
        // opaque4 is written only when the endpoint's version is not 0.
        if (version != 0)
            fields.push_back(F32(0x77));
        fields.insert(fields.end(), {F32(5), FBytes(kBlock)});
        // The port is still in 8-bit form here, so Body is built with sevenBit false.
        EXPECT_EQ(BodyOf(frame), Body(false, fields));

        EXPECT_EQ(port.Receive(frame), 0u);
        ASSERT_EQ(endpoint.reencoded.size(), 1u);
        // The frame re-encodes identically, so reading skips opaque4 under the same version rule
        // as writing.
        EXPECT_EQ(endpoint.reencoded[0], frame);
    }
}

// The bad-input rule: a message that its frame cannot carry whole is reported, not handled.
TEST_F(ITMessageTest, ABodyShorterThanItsMessageIsABufferSizeError)
{
    for (bool sevenBit : kForms) {
        port.sevenBit = sevenBit;
        std::vector<NamedFrame> frames = ShortenedFrames(*it, Cases());
        // The length says 6, but only the 5-byte block follows, so the read of the data runs one
        // byte short.
        frames.push_back({"data length above the data carried",
                          Frame(2, 3, CReqXfrData::kId, Body(sevenBit, {F32(6), FBytes(kBlock)}))});
        // Only a length of 0xFFFFFFFF and no data, so this must be refused without reading past
        // the frame's exact-size heap block.
        frames.push_back({"data length far beyond the frame",
                          Frame(2, 3, CReqXfrData::kId, Body(sevenBit, {F32(0xFFFFFFFF)}))});
        ExpectBufferSizeErrors(port, *it, frames);
    }
}

TEST_F(ITMessageTest, AMemoryListOfMoreThan16RegionsIsABufferSizeError)
{
    std::vector<NamedFrame> frames;
    // Only one list at a time gets the bad count; the others stay at 0.
    for (size_t list = 0; list < CRpyInfo::kLists; ++list) {
        CRpyInfo reply(*it);
        // No regions are filled, so the writer sends only the counts. Receiving 17 must then be
        // refused before any region is read.
        reply.lists[list].count = 17;
        const Bytes frame = Encode(reply);
        EXPECT_EQ(BodyOf(frame).size(), 3 * 2u);  // the count goes out alone
        frames.push_back({"count 17 in list " + std::to_string(list), frame});
    }
    ExpectBufferSizeErrors(port, *it, frames);
}

}  // namespace
}  // namespace Kesta::Protocol::IT::Test
