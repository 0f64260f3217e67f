/*
 * Tests the Ctrl message set through the recording endpoint of CtrlEndpointTest. Cases pairs each
 * message id from 0 to 9 with a writer that sets non-default fields and the body fields it must
 * produce. The shared round-trip and short-body checks then run over that list in the 8-bit and
 * 7-bit forms. Other tests fix exact frames, masking of single bytes, reply defaults, and the
 * count-and-pairs body of CRpyProtocol.
 */
#include "CtrlTestEndpoint.h"

#include <string>

namespace Kesta::Protocol::Ctrl::Test {
namespace {

using Case = MessageCase<CCtrlBase>;

// Every message with fields that differ from their defaults; single bytes stay below 0x80 here,
// the masking has tests of its own.
const std::vector<Case>& Cases()
{
    // Static, so the list and its lambdas are built once and shared by every test that calls
    // Cases.
    static const std::vector<Case> cases{
        {0, "CQryVersion", WriteDefault<CQryVersion>, {}},
        {1,
         "CRpyVersion",
         [](CCtrlBase& ctrl) {
             CRpyVersion message(ctrl);
             message.opaque1 = 0x11;
             message.opaque2 = 0x22;
             message.opaque3 = 0x3344;
             // kFirmwareUpdate is expected on the wire as the byte 4.
             message.mode = kFirmwareUpdate;
             message.opaque5 = 0x55;
             message.opaque6 = 0x6677;
             message.opaque7 = 0x8899;
             message.opaque8 = 0xAABBCCDD;
             return Encode(message);
         },
         {U8(0x11), U8(0x22), F16(0x3344), U8(4), U8(0x55), F16(0x6677), F16(0x8899),
          F32(0xAABBCCDD)}},
        {2, "CQryProtocol", WriteDefault<CQryProtocol>, {}},
        {3,
         "CRpyProtocol",
         [](CCtrlBase& ctrl) {
             CRpyProtocol message(ctrl);
             // The body is a count of present ids followed by (id, version) pairs. Here that is 2,
             // then (2, 3), then (6, 1).
             message.present[2] = true;
             message.version[2] = 3;
             message.present[6] = true;
             message.version[6] = 1;
             return Encode(message);
         },
         {U8(2), U8(2), U8(3), U8(6), U8(1)}},
        {4,
         "CReqReboot",
         [](CCtrlBase& ctrl) {
             CReqReboot message(ctrl);
             message.mode = kFirmwareUpdate;
             return Encode(message);
         },
         {U8(4)}},
        {5,
         "CReqBoot",
         [](CCtrlBase& ctrl) {
             CReqBoot message(ctrl);
             message.address = 0x80012345;
             return Encode(message);
         },
         {F32(0x80012345)}},
        {6,
         "CQryVersionSpec",
         [](CCtrlBase& ctrl) {
             CQryVersionSpec message(ctrl);
             // kFirmwareBoot is expected as the byte 5.
             message.component = kFirmwareBoot;
             return Encode(message);
         },
         {U8(5)}},
        {7,
         "CRpyVersionSpec",
         [](CCtrlBase& ctrl) {
             CRpyVersionSpec message(ctrl);
             message.result = 0;
             message.version = 166;
             message.build = 0xB76E;
             return Encode(message);
         },
         {U8(0), F16(166), F16(0xB76E)}},
        {8,
         "CReqSetSerial",
         [](CCtrlBase& ctrl) {
             CReqSetSerial message(ctrl);
             message.serial = 0xCAFEF00D;
             return Encode(message);
         },
         {F32(0xCAFEF00D)}},
        {9,
         "CAckSetSerial",
         [](CCtrlBase& ctrl) {
             CAckSetSerial message(ctrl);
             message.result = 1;
             return Encode(message);
         },
         {U8(1)}},
    };
    return cases;
}

using CtrlMessageTest = CtrlEndpointTest;

TEST_F(CtrlMessageTest, EveryMessageHasItsBodyAndReachesItsOwnHandlerInBothForms)
{
    ExpectEveryMessageRoundTrips(port, ctrl, Cases());
}

// The port starts in 8-bit form, so the first Encode uses that form.
TEST_F(CtrlMessageTest, WritesTheWorkedFrames)
{
    const Bytes queryVersion{0x00, 0x00, 0x00, 0x12, 0x00, 0x00, 0x00, 0x07, 0x00,
                             0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x47, 0xD3};
    const Bytes rebootToUpdate{0x00, 0x00, 0x00, 0x13, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00,
                               0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x04, 0x1C, 0x02};
    CQryVersion query(ctrl);
    EXPECT_EQ(Encode(query), queryVersion);

    // The mode goes out masked to its low 7 bits, in either form.
    for (bool sevenBit : kForms) {
        // The reboot body is a single U8, so both forms must give the same bytes.
        port.sevenBit = sevenBit;
        CReqReboot reboot(ctrl);
        // 0x84 masked to its low 7 bits is 0x04, the byte that kFirmwareUpdate gives in the cases
        // above.
        reboot.mode = 0x84;
        EXPECT_EQ(Encode(reboot), rebootToUpdate) << FormName(sevenBit);
    }
}

TEST_F(CtrlMessageTest, VersionReplyBodyIs14BytesOr18AndMasksItsBytesOnlyIn7BitForm)
{
    struct Expected {
        bool sevenBit;
        size_t bodySize;
        uint8_t byte;
    };
    // In 8-bit form the body is 4 U8 + 3 F16 + 1 F32 = 4 + 6 + 4 = 14 bytes. The 7-bit form needs
    // 18. 0xFF survives only in 8-bit form and becomes 0x7F in 7-bit form.
    for (const Expected& e : {Expected{false, 14, 0xFF}, Expected{true, 18, 0x7F}}) {
        SCOPED_TRACE(FormName(e.sevenBit));
        port.sevenBit = e.sevenBit;
        CRpyVersion reply(ctrl);
        reply.opaque1 = reply.opaque2 = reply.mode = reply.opaque5 = 0xFF;
        const Bytes body = BodyOf(Encode(reply));

        ASSERT_EQ(body.size(), e.bodySize);
        // Mode follows two U8 and one F16. It sits at byte 4 in 8-bit form but at byte 5 in 7-bit
        // form, where that F16 takes 3 bytes.
        const size_t mode = e.sevenBit ? 5 : 4;
        for (size_t at : {size_t{0}, size_t{1}, mode, mode + 1})
            EXPECT_EQ(body[at], e.byte) << "byte " << at;
        // In 7-bit form, no byte of the body may have bit 7 set.
        if (e.sevenBit) {
            for (uint8_t byte : body)
                EXPECT_EQ(byte & 0x80, 0);
        }
    }
}

TEST_F(CtrlMessageTest, VersionSpecReplySaysNotReportedUntilOneIsRead)
{
    // Until a value is read, the reply holds kNotReported, which is 3, and 0xFFFF in both version
    // and build.
    const CRpyVersionSpec reply(ctrl);
    EXPECT_EQ(reply.result, CRpyVersionSpec::kNotReported);
    EXPECT_EQ(reply.result, 3);
    EXPECT_EQ(reply.version, 0xFFFF);
    EXPECT_EQ(reply.build, 0xFFFF);
}

TEST_F(CtrlMessageTest, ProtocolReplyKeepsKnownIdsAndIgnoresOthers)
{
    // The count says 3 pairs: (2, 3), (6, 1) and (20, 1). The third is read but must not mark any
    // id as present.
    EXPECT_EQ(port.Receive(Frame(7, 0, CRpyProtocol::kId, {3, 2, 3, 6, 1, 20, 1})), 0u);

    ASSERT_EQ(ctrl.handled, std::vector<uint32_t>{CRpyProtocol::kId});
    const CRpyProtocol* reply = ctrl.Last<CRpyProtocol>();
    ASSERT_NE(reply, nullptr);
    // Every id below kProtocolIds other than 2 and 6 stays absent.
    for (uint32_t id = 0; id < CRpyProtocol::kProtocolIds; ++id)
        EXPECT_EQ(reply->present[id], id == 2 || id == 6) << "id " << id;
    EXPECT_EQ(reply->version[2], 3u);
    EXPECT_EQ(reply->version[6], 1u);
}

TEST_F(CtrlMessageTest, ProtocolReplyListsPresentIdsInAscendingOrderAndCountsThem)
{
    // Ids are set in the order 7 then 2, but the body must list them ascending: count 2, then (2,
    // 3), then (7, 9).
    CRpyProtocol reply(ctrl);
    reply.present[7] = true;
    reply.version[7] = 9;
    reply.present[2] = true;
    reply.version[2] = 3;
    EXPECT_EQ(BodyOf(Encode(reply)), (Bytes{2, 2, 3, 7, 9}));
}

// The bad-input rule: a message that its frame cannot carry whole is reported, not handled.
TEST_F(CtrlMessageTest, ABodyShorterThanItsMessageIsABufferSizeError)
{
    for (bool sevenBit : kForms) {
        port.sevenBit = sevenBit;
        // ShortenedFrames writes in the port's current form, so it must run after sevenBit is set.
        std::vector<NamedFrame> frames = ShortenedFrames(ctrl, Cases());
        // A count of 3 with only two pairs carried, so reading runs past the body.
        frames.push_back(
            {"more pairs counted than carried", Frame(7, 0, CRpyProtocol::kId, {3, 2, 3, 6, 1})});
        ExpectBufferSizeErrors(port, ctrl, frames);
    }
}

}  // namespace
}  // namespace Kesta::Protocol::Ctrl::Test
