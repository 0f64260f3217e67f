/*
 * Checks how UI messages are written, read and dispatched. A table of cases pairs each message id
 * with a writer and its expected body fields, and shared helpers use that table for both round
 * trips and shortened frames. The other tests pin down four rules: answers default to result 1,
 * the info reply holds at most eight elements, text is sent as at most 33 bytes and kept as at
 * most 32, and a body too short for its message is a buffer size error.
 */
#include "UITestEndpoint.h"

#include <string>

namespace Kesta::Protocol::UI::Test {
namespace {

using Case = MessageCase<CUIBase>;

// Ten bytes, which matches the PlainU32(10) length that the text case expects just before them.
const Bytes kErasing{'E', 'r', 'a', 's', 'i', 'n', 'g', '.', '.', '.'};

// Every message with fields that differ from their defaults. UI bodies are plain bytes and
// plain 32-bit values in both forms.
const std::vector<Case>& Cases()
{
    // Built once on the first call and shared by the round-trip test and the shortened-frame test,
    // so both work from the same cases.
    static const std::vector<Case> cases{
        {0, "CReqBegin", WriteDefault<CReqBegin>, {}},
        {1,
         "CAckBegin",
         [](CUIBase& ui) {
             CAckBegin message(ui);
             message.result = 0x01020304;
             return Encode(message);
         },
         {PlainU32(0x01020304)}},
        {2, "CReqEnd", WriteDefault<CReqEnd>, {}},
        {3,
         "CAckEnd",
         [](CUIBase& ui) {
             CAckEnd message(ui);
             message.result = 0;
             return Encode(message);
         },
         {PlainU32(0)}},
        {4, "CQryInfo", WriteDefault<CQryInfo>, {}},
        {5,
         "CRpyInfo",
         [](CUIBase& ui) {
             CRpyInfo message(ui);
             message.result = 0;
             message.count = 2;
             // Each element takes three bytes, and 0x80 and 0xFF show that values are written as
             // plain unsigned bytes; the count byte 2 comes before them.
             message.elements[0] = {0, 2, 1};
             message.elements[1] = {3, 0x80, 0xFF};
             return Encode(message);
         },
         {PlainU32(0), U8(2), U8(0), U8(2), U8(1), U8(3), U8(0x80), U8(0xFF)}},
        {6,
         "CReqText",
         [](CUIBase& ui) {
             CReqText message(ui);
             message.opaque1 = 1;
             message.opaque2 = 2;
             message.opaque3 = 0x83;
             // The length written is the 10 characters of the string with no terminator, as the
             // expected PlainU32(10) shows.
             message.SetText("Erasing...");
             return Encode(message);
         },
         {U8(1), U8(2), U8(0x83), PlainU32(10), PlainBytes(kErasing)}},
        {7,
         "CReqProgress",
         [](CUIBase& ui) {
             CReqProgress message(ui);
             message.opaque1 = 0x11;
             message.flag = 1;
             message.opaque3 = 0x92;
             message.percent = 55;
             return Encode(message);
         },
         {U8(0x11), U8(1), U8(0x92), U8(55)}},
    };
    return cases;
}

using UIMessageTest = UIEndpointTest;

TEST_F(UIMessageTest, EveryMessageHasItsBodyAndReachesItsOwnHandlerInBothForms)
{
    ExpectEveryMessageRoundTrips(port, ui, Cases());
}

TEST_F(UIMessageTest, AnswersSayFailureUntilAResultIsRead)
{
    // A freshly built answer holds result 1, so a handler reading result before any value has been
    // decoded or assigned sees failure.
    EXPECT_EQ(CAckBegin(ui).result, 1u);
    EXPECT_EQ(CAckEnd(ui).result, 1u);
    EXPECT_EQ(CRpyInfo(ui).result, 1u);
}

Bytes InfoBody(uint32_t countByte, uint32_t elementsCarried)
{
    // The body starts with four zero result bytes and the count byte, then each element i as (i,
    // i+1, i+2), so element 7 is (7, 8, 9); for example, InfoBody(10, 8) is 5 + 24 = 29 bytes.
    Bytes body{0, 0, 0, 0, static_cast<uint8_t>(countByte)};
    for (uint32_t i = 0; i < elementsCarried; ++i)
        body.insert(body.end(), {static_cast<uint8_t>(i), static_cast<uint8_t>(i + 1),
                                 static_cast<uint8_t>(i + 2)});
    return body;
}

// A display of 10 elements answers with its count and the 8 elements that the message holds,
// or with all 10: either way the first 8 are kept and whatever follows them is ignored.
TEST_F(UIMessageTest, InfoKeepsTheFirstEightElementsAndIgnoresTheRest)
{
    for (const uint32_t carried : {8u, 10u}) {
        SCOPED_TRACE(carried);
        ui.Clear();
        // The frame carries version 1, and Receive is expected to return 0 whether 8 or 10
        // elements follow.
        EXPECT_EQ(port.Receive(Frame(6, 1, CRpyInfo::kId, InfoBody(10, carried))), 0u);

        ASSERT_EQ(ui.handled, std::vector<uint32_t>{CRpyInfo::kId});
        const CRpyInfo* info = ui.Last<CRpyInfo>();
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->result, 0u);
        // The count byte said 10, yet count reads 8, the number of elements the message can hold.
        EXPECT_EQ(info->count, 8u);
        EXPECT_EQ(info->elements[0].kind, 0u);
        EXPECT_EQ(info->elements[7].kind, 7u);
        EXPECT_EQ(info->elements[7].second, 8u);
        EXPECT_EQ(info->elements[7].third, 9u);
        EXPECT_TRUE(ui.errors.empty());
    }
}

TEST_F(UIMessageTest, InfoWritesItsCountAndAtMostEightElements)
{
    CRpyInfo message(ui);
    message.result = 0;
    message.count = 10;
    // The body written keeps count 10 but carries only the eight elements, so the count is written
    // unchanged while the element list is capped.
    for (uint32_t i = 0; i < kMaxDisplayElements; ++i)
        message.elements[i] = {i, i + 1, i + 2};
    const Bytes body = BodyOf(Encode(message));

    EXPECT_EQ(body, InfoBody(10, 8));
}

TEST_F(UIMessageTest, TextSendsAtMost33BytesAndKeepsAtMost32)
{
    const std::string forty(40, 'x');
    CReqText sent(ui);
    sent.SetText(forty);
    const Bytes body = BodyOf(Encode(sent));
    // The body is 3 opaque bytes, a 4-byte length and 33 text bytes, so the 40-character text
    // leaves as only 33 bytes.
    ASSERT_EQ(body.size(), 3u + 4 + 33);
    EXPECT_EQ(U32At(body, 3), 33u);

    // Three opaque bytes come first, then a length field whose bytes are 0, 0, 0, 40, followed by
    // 40 letters counting up from 'A'.
    Bytes received{0, 0, 0, 0, 0, 0, 40};
    for (uint8_t i = 0; i < 40; ++i)
        received.push_back(static_cast<uint8_t>('A' + i));
    EXPECT_EQ(port.Receive(Frame(6, 1, CReqText::kId, received)), 0u);

    ASSERT_EQ(ui.handled, std::vector<uint32_t>{CReqText::kId});
    const CReqText* text = ui.Last<CReqText>();
    ASSERT_NE(text, nullptr);
    // Of the 40 letters received, only the first 32 are kept.
    EXPECT_EQ(text->GetText(), std::string(received.begin() + 7, received.begin() + 7 + 32));
    EXPECT_EQ(std::string(text->GetCText()), text->GetText());
    EXPECT_TRUE(ui.errors.empty());  // the trailer was read from its place
}

// The bad-input rule: a message that its frame cannot carry whole is reported, not handled.
TEST_F(UIMessageTest, ABodyShorterThanItsMessageIsABufferSizeError)
{
    // Every table case with its body cut short, plus three frames whose count or length promises
    // more bytes than the body holds.
    std::vector<NamedFrame> frames = ShortenedFrames(ui, Cases());
    frames.push_back(
        {"fewer elements than the count, below eight", Frame(6, 1, CRpyInfo::kId, InfoBody(5, 4))});
    frames.push_back(
        {"fewer than eight elements of ten", Frame(6, 1, CRpyInfo::kId, InfoBody(10, 7))});
    frames.push_back(
        {"text length above the text carried", Frame(6, 1, CReqText::kId, {0, 0, 0, 0, 0, 0, 40})});
    ExpectBufferSizeErrors(port, ui, frames);
}

}  // namespace
}  // namespace Kesta::Protocol::UI::Test
