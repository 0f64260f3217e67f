/*
 * Exercises the UI protocol client over the in-memory instrument port. Requests are read back from
 * the port's record of sent frames. Replies are fed in as frames and delivered by pumping the
 * event loop. The client moves between a ready state, one waiting state per answered request, and
 * a failed state. An expected answer stops its time-out, usually returns it to ready, and is
 * reported to an owner, which CFinishLog records as strings. Each test checks which frames go out,
 * which state follows, whether the time-out runs, and which callbacks the owner hears.
 */
#include "testkit/EventLoop.h"
#include "tests/support/Frames.h"
#include "tests/support/TestInstrumentPort.h"
#include "update/UIProtocol.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using Mirlo::Protocol::UI::CUIProtocol;
using Mirlo::Protocol::UI::DisplayElements;
using Mirlo::Test::CTestInstrumentPort;
using Mirlo::Test::FireTimer;
using Mirlo::Test::FrameParts;
using Mirlo::Test::MakeFrame;
using Mirlo::Test::PumpEventsUntilIdle;
using Mirlo::Test::SplitFrame;
using Bytes = std::vector<uint8_t>;

// UI message ids on the wire.
enum : uint32_t {
    // Each request id is followed by its answer's id; text and progress requests have none, as
    // they get no answer.
    kReqBegin = 0,
    kAckBegin = 1,
    kReqEnd = 2,
    kAckEnd = 3,
    kQryInfo = 4,
    kRpyInfo = 5,
    kReqText = 6,
    kReqProgress = 7,
};
// The protocol slot the client registers in; a client registered there later replaces the earlier
// one.
constexpr uint32_t kUIProtocolId = 6;

// Acts as the client's owner, writing each callback as name(ok) or name(failed) plus any count,
// e.g. "OnInfoRecevied(ok) 8".
class CFinishLog : public Mirlo::Protocol::UI::IUIFinish {
public:
    void AfterUIBegin(bool failed) override { Note("AfterUIBegin", failed); }
    void AfterUIEnd(bool failed) override { Note("AfterUIEnd", failed); }
    void OnInfoRecevied(bool failed, uint32_t count, const DisplayElements& elements) override
    {
        Note("OnInfoRecevied", failed, " " + std::to_string(count));
        lastElements = elements;
    }

    std::vector<std::string> calls;
    DisplayElements lastElements{};
    std::function<void()> then;  // runs inside the next callback, as an owner chaining requests

private:
    void Note(const std::string& name, bool failed, const std::string& more = "")
    {
        calls.push_back(name + (failed ? "(failed)" : "(ok)") + more);
        // then is cleared by std::exchange before it runs, so it fires in one callback only, even
        // if the request it makes leads straight to another callback.
        if (then)
            std::exchange(then, nullptr)();
    }
};

Bytes ResultBody(uint32_t result)
{
    // The result word of every answer: four bytes, big-endian; 0 is an accepted request in these
    // tests.
    return Mirlo::Test::BigEndian32(result);
}

// u32 result, u8 count (by default the number of elements carried), then three bytes per
// element: kind, second, third.
Bytes InfoBody(uint32_t result, const std::vector<std::array<uint8_t, 3>>& elements,
               std::optional<uint8_t> count = std::nullopt)
{
    Bytes body = ResultBody(result);
    // count lets a reply claim more elements than it carries, e.g. count 10 with only 8 elements.
    body.push_back(count.value_or(static_cast<uint8_t>(elements.size())));
    for (const auto& element : elements)
        body.insert(body.end(), element.begin(), element.end());
    return body;
}

class UIProtocolTest : public ::testing::Test {
protected:
    // A reply from the instrument, through the port and the event loop.
    void Receive(uint32_t msgId, const Bytes& body, uint32_t version = 1)
    {
        port.DeliverFrame(MakeFrame(kUIProtocolId, version, msgId, body));
        // An ASSERT inside a helper ends only the helper, not the calling test.
        ASSERT_TRUE(PumpEventsUntilIdle());
    }

    // Ready, with a display that reported these elements.
    void MakeReady(const std::vector<std::array<uint8_t, 3>>& elements = {{0, 2, 0}})
    {
        ASSERT_EQ(ui.QueryInfo(), CUIProtocol::kSent);
        Receive(kRpyInfo, InfoBody(0, elements));
        ASSERT_EQ(ui.GetState(), CUIProtocol::kReady);
        // Clears the record of sent frames and callbacks so a test sees only what it caused
        // itself.
        port.ClearSentFrames();
        finish.calls.clear();
    }

    FrameParts LastSent() const
    {
        const auto& sent = port.GetSentFrames();
        EXPECT_FALSE(sent.empty());
        // An empty FrameParts makes the caller's comparisons fail instead of reading from an empty
        // record.
        if (sent.empty())
            return {};
        EXPECT_EQ(sent.back().protocolId, kUIProtocolId);
        const auto parts = SplitFrame(sent.back().bytes);
        EXPECT_TRUE(parts.has_value()) << "malformed frame";
        return parts.value_or(FrameParts{});
    }

    void ExpectAwaiting(CUIProtocol::State state, uint32_t requestId)
    {
        EXPECT_EQ(ui.GetState(), state);
        const FrameParts frame = LastSent();
        EXPECT_EQ(frame.msgId, requestId);
        EXPECT_EQ(frame.version, 1u);
        EXPECT_TRUE(frame.body.empty());
        EXPECT_TRUE(ui.IsRunning());
        EXPECT_TRUE(ui.IsOneShot());
        // 60000 ms is the interval that kReplyTimeoutMs gives in the time-out handler's own tests.
        EXPECT_EQ(ui.GetInterval(), 60000);
    }

    // Members are built in declaration order, so the port exists before the client registers with
    // it, and the client is destroyed first.
    CTestInstrumentPort port;
    CFinishLog finish;
    CUIProtocol ui{port, finish};
};

TEST_F(UIProtocolTest, RegistersWhileItLives)
{
    auto other = std::make_unique<CUIProtocol>(port, finish);  // replaces ui in slot 6
    EXPECT_TRUE(port.IsRegistered(other.get()));
    // A new client starts ready but without display info.
    EXPECT_EQ(other->GetState(), CUIProtocol::kReady);
    EXPECT_EQ(other->GetElementCount(), 0u);
    const CUIProtocol* gone = other.get();
    // Destroying the client removes it from the port.
    other.reset();
    EXPECT_FALSE(port.IsRegistered(gone));
}

// A display of 10 elements answers with count 10 and the 8 elements that the message holds, or
// with all 10 of them: the first 8 are kept either way.
TEST_F(UIProtocolTest, InfoReplyKeepsAtMostEightElements)
{
    for (const uint8_t carried : {uint8_t{8}, uint8_t{10}}) {
        SCOPED_TRACE(static_cast<int>(carried));
        // A new client per case takes over the slot, so each case starts without display info.
        CUIProtocol client(port, finish);
        finish.calls.clear();
        ASSERT_EQ(client.QueryInfo(), CUIProtocol::kSent);

        std::vector<std::array<uint8_t, 3>> elements;
        for (uint8_t i = 0; i < carried; ++i)
            elements.push_back({i, uint8_t(i + 10), uint8_t(i + 20)});
        Receive(kRpyInfo, InfoBody(0, elements, 10));

        EXPECT_EQ(client.GetState(), CUIProtocol::kReady);
        EXPECT_FALSE(client.IsRunning());
        EXPECT_EQ(client.GetElementCount(), 8u);
        // The owner hears the kept count, 8, not the 10 claimed.
        EXPECT_EQ(finish.calls, std::vector<std::string>{"OnInfoRecevied(ok) 8"});
        EXPECT_EQ(finish.lastElements[7].kind, 7u);
        EXPECT_EQ(finish.lastElements[7].second, 17u);
        EXPECT_EQ(finish.lastElements[7].third, 27u);
    }
}

TEST_F(UIProtocolTest, RefusedInfoLeavesTheClientWaitingAndRefusingRequests)
{
    ASSERT_EQ(ui.QueryInfo(), CUIProtocol::kSent);
    // A nonzero result refuses the query.
    Receive(kRpyInfo, InfoBody(4, {{0, 2, 0}}));

    EXPECT_EQ(finish.calls, std::vector<std::string>{"OnInfoRecevied(failed) 0"});
    // The client stays in the waiting state with its time-out stopped, so Begin is refused as not
    // ready.
    EXPECT_EQ(ui.GetState(), CUIProtocol::kWaitingForInfo);
    EXPECT_EQ(ui.GetElementCount(), 0u);
    EXPECT_FALSE(ui.IsRunning());
    EXPECT_EQ(ui.Begin(), CUIProtocol::kNotReady);
}

// Every answer, in the state that expects it: where the client goes and what its owner hears.
TEST_F(UIProtocolTest, AnswersReturnTheClientToReadyExceptARefusedEnd)
{
    struct Case {
        const char* name;
        CUIProtocol::Result (CUIProtocol::*request)();
        CUIProtocol::State awaiting;
        uint32_t requestId, replyId, result;
        CUIProtocol::State after;
        const char* call;
    };
    // Only a refused end leaves the client failed; a refused begin, like each accepted answer,
    // returns it to ready.
    const Case cases[] = {
        {"begin", &CUIProtocol::Begin, CUIProtocol::kWaitingForBegin, kReqBegin, kAckBegin, 0,
         CUIProtocol::kReady, "AfterUIBegin(ok)"},
        {"refused begin", &CUIProtocol::Begin, CUIProtocol::kWaitingForBegin, kReqBegin, kAckBegin,
         5, CUIProtocol::kReady, "AfterUIBegin(failed)"},
        {"end", &CUIProtocol::End, CUIProtocol::kWaitingForEnd, kReqEnd, kAckEnd, 0,
         CUIProtocol::kReady, "AfterUIEnd(ok)"},
        {"refused end", &CUIProtocol::End, CUIProtocol::kWaitingForEnd, kReqEnd, kAckEnd, 7,
         CUIProtocol::kFailed, "AfterUIEnd(failed)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CUIProtocol client(port, finish);
        finish.calls.clear();
        ASSERT_EQ((client.*c.request)(), CUIProtocol::kSent);
        EXPECT_EQ(client.GetState(), c.awaiting);
        EXPECT_EQ(LastSent().msgId, c.requestId);
        EXPECT_TRUE(client.IsRunning());

        Receive(c.replyId, ResultBody(c.result));
        EXPECT_EQ(client.GetState(), c.after);
        EXPECT_FALSE(client.IsRunning());
        EXPECT_EQ(finish.calls, std::vector<std::string>{c.call});
    }
}

// An answer that the state does not expect is dropped, but it still stops the time-out.
TEST_F(UIProtocolTest, UnexpectedAnswersAreIgnoredAfterStoppingTheTimeout)
{
    ASSERT_EQ(ui.Begin(), CUIProtocol::kSent);
    for (uint32_t reply : {kAckEnd, kRpyInfo}) {
        // Restarted each round because the first unexpected answer has already stopped the
        // time-out.
        ui.StartTimeout(60000);
        Receive(reply, reply == kRpyInfo ? InfoBody(0, {{0, 2, 0}}) : ResultBody(0));
        EXPECT_EQ(ui.GetState(), CUIProtocol::kWaitingForBegin);
        EXPECT_FALSE(ui.IsRunning());
    }
    // Zero elements shows the info reply was not taken in, even though its body was well formed.
    EXPECT_EQ(ui.GetElementCount(), 0u);
    EXPECT_TRUE(finish.calls.empty());
}

TEST_F(UIProtocolTest, OnlyTheReadyClientSendsRequests)
{
    // Ways into each non-ready state; failed is reached by letting the info query time out.
    const std::vector<std::pair<const char*, std::function<void(CUIProtocol&)>>> into = {
        {"waiting for info", [](CUIProtocol& c) { c.QueryInfo(); }},
        {"waiting for begin", [](CUIProtocol& c) { c.Begin(); }},
        {"waiting for end", [](CUIProtocol& c) { c.End(); }},
        {"failed",
         [](CUIProtocol& c) {
             c.QueryInfo();
             FireTimer(c);
         }},
    };
    const std::vector<std::pair<const char*, std::function<CUIProtocol::Result(CUIProtocol&)>>>
        requests = {
            {"QueryInfo", [](CUIProtocol& c) { return c.QueryInfo(); }},
            {"Begin", [](CUIProtocol& c) { return c.Begin(); }},
            {"End", [](CUIProtocol& c) { return c.End(); }},
            {"SendProgress", [](CUIProtocol& c) { return c.SendProgress(50); }},
            {"SendText", [](CUIProtocol& c) { return c.SendText("Erasing..."); }},
        };
    for (const auto& [state, enter] : into) {
        CUIProtocol client(port, finish);
        enter(client);
        const CUIProtocol::State before = client.GetState();
        const size_t sent = port.GetSentFrames().size();
        for (const auto& [name, request] : requests) {
            SCOPED_TRACE(std::string(state) + ": " + name);
            // Not ready is checked first: SendProgress and SendText give kNotReady here, not
            // kNoDisplayInfo.
            EXPECT_EQ(request(client), CUIProtocol::kNotReady);
            EXPECT_EQ(client.GetState(), before);
        }
        // In none of these states does any request put a frame on the port.
        EXPECT_EQ(port.GetSentFrames().size(), sent);
    }
}

TEST_F(UIProtocolTest, TextsAndProgressWaitForTheDisplayInfo)
{
    // A ready client without display info refuses text and progress without sending or changing
    // state.
    EXPECT_EQ(ui.SendProgress(10), CUIProtocol::kNoDisplayInfo);
    EXPECT_EQ(ui.SendText("Erasing..."), CUIProtocol::kNoDisplayInfo);
    EXPECT_TRUE(port.GetSentFrames().empty());
    EXPECT_EQ(ui.GetState(), CUIProtocol::kReady);
}

TEST_F(UIProtocolTest, TextIsCutTo33BytesAndExpectsNoAnswer)
{
    MakeReady();
    // Forty bytes, seven over the limit.
    const std::string forty = "0123456789abcdefghijklmnopqrstuvwxyzABCD";
    ASSERT_EQ(ui.SendText(forty), CUIProtocol::kSent);

    const FrameParts frame = LastSent();
    EXPECT_EQ(frame.msgId, kReqText);
    // Seven bytes precede the text, the last of them the text length, 33.
    Bytes expected = {0, 0, 0, 0, 0, 0, 33};
    expected.insert(expected.end(), forty.begin(), forty.begin() + 33);
    EXPECT_EQ(frame.body, expected);
    EXPECT_EQ(ui.GetState(), CUIProtocol::kReady);
    // Text gets no answer, so no time-out is started.
    EXPECT_FALSE(ui.IsRunning());
}

// The test process keeps the "C" locale, whose narrow encoding has no picture characters (on
// Linux nothing beyond ASCII, on Windows nothing beyond Latin-1).
TEST_F(UIProtocolTest, TextWithoutANarrowFormIsSentEmpty)
{
    MakeReady();
    ASSERT_EQ(ui.SendText(wxString::FromUTF8("Keys \xF0\x9F\x8E\xB9")), CUIProtocol::kSent);
    // Not even the plain "Keys " part goes out: the whole text is sent with length 0.
    EXPECT_EQ(LastSent().body, (Bytes{0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(UIProtocolTest, ProgressFlagFollowsTheFirstElement)
{
    // The flag, the second byte of the progress body, follows the second byte of the first display
    // element: here 0 and 1 give 0, while 2 and 255 give 1.
    const struct {
        uint8_t second;
        uint8_t flag;
    } cases[] = {{0, 0}, {1, 0}, {2, 1}, {255, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.second));
        CUIProtocol client(port, finish);
        client.QueryInfo();
        // The second element's second byte of 0 does not affect the flag.
        Receive(kRpyInfo, InfoBody(0, {{0, c.second, 0}, {1, 0, 0}}));
        ASSERT_EQ(client.SendProgress(64), CUIProtocol::kSent);

        const FrameParts frame = LastSent();
        EXPECT_EQ(frame.msgId, kReqProgress);
        // 64 is the last byte; progress gets no answer, so the client stays ready with no
        // time-out.
        EXPECT_EQ(frame.body, (Bytes{0, c.flag, 0, 64}));
        EXPECT_EQ(client.GetState(), CUIProtocol::kReady);
        EXPECT_FALSE(client.IsRunning());
    }
}

TEST_F(UIProtocolTest, TimeoutFailsTheClientSilently)
{
    ASSERT_EQ(ui.Begin(), CUIProtocol::kSent);
    // FireTimer succeeds only on a running timer, so this also confirms Begin started one; firing
    // it fails the client.
    ASSERT_TRUE(FireTimer(ui));
    EXPECT_EQ(ui.GetState(), CUIProtocol::kFailed);

    // The answer that comes too late changes nothing.
    Receive(kAckBegin, ResultBody(0));
    EXPECT_EQ(ui.GetState(), CUIProtocol::kFailed);
    EXPECT_TRUE(finish.calls.empty());
}

TEST_F(UIProtocolTest, PortErrorsFailOnlyAWaitingClient)
{
    // An error arriving while the client is ready is ignored.
    port.DeliverError({13, 31});
    ASSERT_TRUE(PumpEventsUntilIdle());
    EXPECT_EQ(ui.GetState(), CUIProtocol::kReady);

    ASSERT_EQ(ui.QueryInfo(), CUIProtocol::kSent);
    port.DeliverError({13, 31});
    ASSERT_TRUE(PumpEventsUntilIdle());
    // While the client is waiting, the same error fails it without any owner callback.
    EXPECT_EQ(ui.GetState(), CUIProtocol::kFailed);
    EXPECT_TRUE(finish.calls.empty());
}

// Broken answers fail the exchange at once instead of after the time-out.
TEST_F(UIProtocolTest, BrokenAnswerFailsTheWaitingClient)
{
    // The first case has a two-byte body, shorter than the four-byte result word.
    const struct {
        const char* name;
        Bytes frame;
    } cases[] = {
        {"body too short", MakeFrame(kUIProtocolId, 1, kAckBegin, Bytes{0, 0})},
        {"CRC wrong",
         [] {
             Bytes frame = MakeFrame(kUIProtocolId, 1, kAckBegin, ResultBody(0));
             // Flipping the low bit of the last byte breaks the frame's check without changing its
             // length.
             frame.back() ^= 1;
             return frame;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CUIProtocol client(port, finish);
        ASSERT_EQ(client.Begin(), CUIProtocol::kSent);
        port.DeliverFrame(c.frame);
        ASSERT_TRUE(PumpEventsUntilIdle());
        // Either breakage fails the client from the frame itself, before any time-out, and the
        // owner hears nothing.
        EXPECT_EQ(client.GetState(), CUIProtocol::kFailed);
        EXPECT_TRUE(finish.calls.empty());
    }
}

TEST_F(UIProtocolTest, FramesOfAnotherVersionAreIgnored)
{
    ASSERT_EQ(ui.Begin(), CUIProtocol::kSent);
    // Versions 0 and 2 lie on either side of the accepted 1.
    for (uint32_t version : {0u, 2u})
        Receive(kAckBegin, ResultBody(0), version);
    EXPECT_EQ(ui.GetState(), CUIProtocol::kWaitingForBegin);
    // Unlike an answer with an unexpected id, a frame of another version does not even stop the
    // time-out.
    EXPECT_TRUE(ui.IsRunning());
    EXPECT_TRUE(finish.calls.empty());
}

TEST_F(UIProtocolTest, FailedSendFailsTheClientAtOnce)
{
    // Every send from here on fails inside the call.
    port.SetSendFailure(Kesta::Port::PortError{20, 0});
    // QueryInfo still returns kSent; the failure shows only in the state.
    EXPECT_EQ(ui.QueryInfo(), CUIProtocol::kSent);
    EXPECT_EQ(ui.GetState(), CUIProtocol::kFailed);
    EXPECT_TRUE(port.GetSentFrames().empty());
}

// A port that answers from inside Send (an instrument simulated in memory) must find the
// client waiting, and must not leave a time-out behind it.
TEST_F(UIProtocolTest, AnswerDuringTheSendIsHandled)
{
    // The hook runs inside Send, so this answer reaches the client before Begin returns.
    port.SetSendHook([this](const Mirlo::Test::SentFrame&) {
        const Bytes reply = MakeFrame(kUIProtocolId, 1, kAckBegin, ResultBody(0));
        Kesta::CBitStreamI stream(reply.data(), static_cast<uint32_t>(reply.size() * 8));
        // Goes straight to the port's frame handling, without the event loop, as in the hook no
        // pump is possible.
        port.OnFrame(stream);
    });
    ASSERT_EQ(ui.Begin(), CUIProtocol::kSent);
    EXPECT_EQ(ui.GetState(), CUIProtocol::kReady);
    // The client must be waiting before it sends, and must not start its time-out after the answer
    // has already been handled.
    EXPECT_FALSE(ui.IsRunning());
    EXPECT_EQ(finish.calls, std::vector<std::string>{"AfterUIBegin(ok)"});
}

// The owner goes on from inside its callback, as the transfer client does.
TEST_F(UIProtocolTest, OwnerMayRequestAgainFromItsCallback)
{
    CUIProtocol::Result chained = CUIProtocol::kNotReady;
    // Runs inside OnInfoRecevied, while the client is still handling the info reply.
    finish.then = [&] { chained = ui.Begin(); };
    ASSERT_EQ(ui.QueryInfo(), CUIProtocol::kSent);
    Receive(kRpyInfo, InfoBody(0, {{0, 2, 0}}));

    EXPECT_EQ(chained, CUIProtocol::kSent);
    // The Begin sent from inside the callback survives the rest of the reply's handling: the
    // client waits with its time-out running.
    ExpectAwaiting(CUIProtocol::kWaitingForBegin, kReqBegin);
}

}  // namespace
