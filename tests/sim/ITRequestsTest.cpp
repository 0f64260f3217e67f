// The image-transfer requests besides a well-ordered transfer: requests out of order or out of
// range, and the memory, checksum, reset and identify requests.
#include "protocol/it/ITBase.h"
#include "sim/lumaro/FlashPackage.h"
#include "sim/lumaro/Results.h"
#include "tests/sim/ScriptedHost.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

namespace IT = Kesta::Protocol::IT;
using Bytes = std::vector<uint8_t>;
using SimTest::CScriptedHost;
using SimTest::Outcome;
using SimTest::ReadBE;
using Why = Outcome::Why;

// Flash layout the tests assume: 64 sectors of 65,536 bytes, so kFlashSize is 4,194,304 bytes.
constexpr uint32_t kSectorSize = 65536;
constexpr uint32_t kFlashSize = 64 * kSectorSize;

// In update mode, its flash described; nothing erased yet, so the flash still holds the
// factory package.
class SimITRequestsTest : public ::testing::Test {
protected:
    // Setup fails the test at once if the host cannot reach update mode with the IT endpoint
    // ready.
    void SetUp() override { ASSERT_EQ(host.PrepareTransfer(), Outcome{}); }

    // Each helper builds one IT request and hands it to Acknowledge, which yields an empty Outcome
    // on success or a Refused outcome carrying the result code.
    Outcome Erase(uint32_t sector, uint16_t region = 0)
    {
        IT::CReqErase erase(*host.it);
        erase.region = region;
        erase.sector = sector;
        return host.Acknowledge(*host.it, erase, IT::CAckErase::kId);
    }

    Outcome Begin(uint32_t address, uint32_t length, uint16_t memory = 0)
    {
        IT::CReqXfrBegin begin(*host.it);
        begin.memory = memory;
        begin.address = address;
        begin.length = length;
        return host.Acknowledge(*host.it, begin, IT::CAckXfrBegin::kId);
    }

    Outcome Data(const Bytes& bytes)
    {
        IT::CReqXfrData data(*host.it);
        data.length = static_cast<uint32_t>(bytes.size());
        data.data = bytes.data();
        return host.Acknowledge(*host.it, data, IT::CAckXfrData::kId);
    }

    Outcome End(uint16_t checksum)
    {
        IT::CReqXfrEnd end(*host.it);
        end.checksum = checksum;
        return host.Acknowledge(*host.it, end, IT::CAckXfrEnd::kId);
    }

    // u16 result, u32 length, then the data.
    Bytes Dump(uint32_t address, uint32_t length)
    {
        IT::CReqMemDump dump(*host.it);
        dump.address = address;
        dump.length = length;
        return host.Ask(*host.it, dump, IT::CAckMemDump::kId).body;
    }

    // u16 result, u32 bytes written.
    Bytes Write(uint32_t address, const Bytes& bytes)
    {
        IT::CReqMemWrite write(*host.it);
        write.address = address;
        write.length = static_cast<uint32_t>(bytes.size());
        write.data = bytes.data();
        return host.Ask(*host.it, write, IT::CAckMemWrite::kId).body;
    }

    // Builds the outcome that Acknowledge reports when the instrument answers msgId with this
    // result.
    static Outcome Refused(uint32_t msgId, uint16_t result)
    {
        return {Why::Refused, IT::CITBase::kProtocolId, msgId, result};
    }

    CScriptedHost host;
    // The flash start comes from a default FlashGeometry, so these tests follow the simulator's
    // own layout.
    const uint32_t start = Sim::FlashGeometry{}.start;
};

TEST_F(SimITRequestsTest, RequestsOutOfOrderOrOutOfRangeAreRefused)
{
    using Sim::kResultLengthMismatch;
    using Sim::kResultNoTransfer;
    using Sim::kResultOutOfRange;
    struct Case {
        const char* what;
        std::function<Outcome()> send;
        Outcome expected;
    };
    // The cases run in order against one host, so later cases depend on earlier state: sector 0 is
    // erased before the 4-byte transfer begins. Begin at start + kFlashSize - 1 with length 2
    // would end one byte past the flash.
    const Case cases[] = {
        {"data before a begin", [&] { return Data({1}); },
         Refused(IT::CReqXfrData::kId, kResultNoTransfer)},
        {"end before a begin", [&] { return End(0); },
         Refused(IT::CReqXfrEnd::kId, kResultNoTransfer)},
        {"erase past the last sector", [&] { return Erase(64); },
         Refused(IT::CReqErase::kId, kResultOutOfRange)},
        {"erase in another region", [&] { return Erase(0, 1); },
         Refused(IT::CReqErase::kId, kResultOutOfRange)},
        {"begin below the flash", [&] { return Begin(start - 1, 2); },
         Refused(IT::CReqXfrBegin::kId, kResultOutOfRange)},
        {"begin running past its end", [&] { return Begin(start + kFlashSize - 1, 2); },
         Refused(IT::CReqXfrBegin::kId, kResultOutOfRange)},
        {"begin in another memory", [&] { return Begin(start, 2, 1); },
         Refused(IT::CReqXfrBegin::kId, kResultOutOfRange)},
        {"erase sector 0", [&] { return Erase(0); }, {}},
        {"begin a transfer of 4 bytes", [&] { return Begin(start, 4); }, {}},
        {"more data than announced",
         [&] {
             // Five bytes against the four announced are refused, and the transfer stays open,
             // since the next part is accepted.
             return Data({1, 2, 3, 4, 5});
         },
         Refused(IT::CReqXfrData::kId, kResultLengthMismatch)},
        {"part of the data",
         [&] {
             // Two of the four bytes arrive, so the transfer still waits for two more.
             return Data({1, 2});
         },
         {}},
        {"end before all data came", [&] { return End(3); },
         Refused(IT::CReqXfrEnd::kId, kResultLengthMismatch)},
        {"data after that end",
         [&] {
             // The refused end closed the transfer, so later data finds no transfer open.
             return Data({3, 4});
         },
         Refused(IT::CReqXfrData::kId, kResultNoTransfer)},
    };
    // Each case names itself in the failure message.
    for (const Case& c : cases)
        EXPECT_EQ(c.send(), c.expected) << c.what;
}

TEST_F(SimITRequestsTest, MemoryIsDumpedWrittenWhereErasedAndSummed)
{
    // Expected contents of the factory image, compared with what flash holds before any erase.
    const auto factory = Sim::FactoryPackage({160, 2900});
    Bytes dump = Dump(start, 16);
    // Six bytes of result and length come before the 16 data bytes.
    ASSERT_EQ(dump.size(), 6u + 16u);
    EXPECT_EQ(ReadBE(dump, 0, 2), Sim::kResultOk);
    EXPECT_EQ(ReadBE(dump, 2, 4), 16u);
    EXPECT_TRUE(std::equal(dump.begin() + 6, dump.end(), factory.begin()));

    // As much as one frame carries: 24 bytes of it are frame and fields.
    EXPECT_EQ(ReadBE(Dump(start, 60'000), 2, 4), Sim::kMaxMessageSize - 24);
    // Starting four bytes before the end and asking for 8 runs past the flash, so the answer is
    // out of range with length zero and no data.
    EXPECT_EQ(Dump(start + kFlashSize - 4, 8), (Bytes{0, Sim::kResultOutOfRange, 0, 0, 0, 0}));

    // Nothing has been erased yet, so the write is refused as not erased and reports zero bytes
    // written.
    EXPECT_EQ(Write(start, {1, 2, 3}), (Bytes{0, Sim::kResultNotErased, 0, 0, 0, 0}));
    // Sector 63 is the last of the 64, at start + 63 * 65,536.
    const uint32_t lastSector = start + 63 * kSectorSize;
    ASSERT_EQ(Erase(63), Outcome{});
    EXPECT_EQ(Write(lastSector, {1, 2, 3}), (Bytes{0, 0, 0, 0, 0, 3}));
    // The byte after the three written still reads 0xFF, the value of erased flash.
    EXPECT_EQ(Dump(lastSector, 4), (Bytes{0, 0, 0, 0, 0, 4, 1, 2, 3, 0xFF}));

    // u8 memory, u8 region, u32 address, u32 length; answered with u8 result, u32 byte sum.
    IT::CReqChecksum checksum(*host.it);
    // Here opaque3 carries the address and opaque4 the length, following the layout in the comment
    // above.
    checksum.opaque3 = lastSector;
    checksum.opaque4 = 4;
    // The sum 261 is 0x0105, which appears as 0, 0, 1, 5 after the zero result byte.
    EXPECT_EQ(host.Ask(*host.it, checksum, IT::CRpyChecksum::kId).body,
              (Bytes{0, 0, 0, 0x01, 0x05}));  // 1 + 2 + 3 + 255
}

TEST_F(SimITRequestsTest, ResetAbandonsTheTransferAndTheOthersAreAcknowledged)
{
    ASSERT_EQ(Erase(0), Outcome{});
    ASSERT_EQ(Begin(start, 4), Outcome{});
    IT::CReqReset reset(*host.it);
    EXPECT_EQ(host.Acknowledge(*host.it, reset, IT::CAckReset::kId), Outcome{});
    // Reset dropped the open transfer, so data that fits the four announced bytes is still refused
    // for lack of a transfer.
    EXPECT_EQ(Data({1, 2, 3, 4}), Refused(IT::CReqXfrData::kId, Sim::kResultNoTransfer));

    // Identify and the reference-checksum request only need a successful acknowledgement.
    IT::CReqIdentify identify(*host.it);
    EXPECT_EQ(host.Acknowledge(*host.it, identify, IT::CAckIdentify::kId), Outcome{});
    IT::CReqUpdRefChecksum reference(*host.it);
    EXPECT_EQ(host.Acknowledge(*host.it, reference, IT::CAckUpdRefChecksum::kId), Outcome{});
}

}  // namespace
