#include "package/ByteSum16.h"
#include "testkit/EventLoop.h"
#include "tests/support/Frames.h"
#include "tests/support/TestInstrumentPort.h"
#include "tests/update/ProgressLog.h"
#include "tests/update/WireBytes.h"
#include "update/ITProtocol.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <numeric>
#include <set>
#include <string>
#include <utility>
#include <vector>

// The image-transfer client alone, against a scripted instrument over the test port. The whole
// road against the simulated Lumaro is in UpdateRoadTest.cpp.

namespace {

using Mirlo::Test::BigEndian16;
using Mirlo::Test::BigEndian32;
using Mirlo::Test::CProgressLog;
using Mirlo::Test::CTestInstrumentPort;
using Mirlo::Test::FireTimer;
using Mirlo::Test::FrameParts;
using Mirlo::Test::MakeFrame;
using Mirlo::Test::PumpEventsUntilIdle;
using Mirlo::Test::ReadBigEndian32;
using Mirlo::Test::SentFrame;
using Mirlo::Test::SplitFrame;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t kIT = 2;
constexpr uint32_t kUI = 6;
constexpr uint32_t kITVersion = 2;  // memory regions without their extra fields
constexpr uint32_t kFlashStart = 0x00100000;

// Message ids on the wire.
enum ITId : uint32_t {
    kQryInfo = 0,
    kRpyInfo = 1,
    kReqXfrBegin = 2,
    kAckXfrBegin = 3,
    kReqXfrData = 4,
    kAckXfrData = 5,
    kReqXfrEnd = 6,
    kAckXfrEnd = 7,
    kReqErase = 8,
    kAckErase = 9,
};
enum UIId : uint32_t {
    kUIReqBegin = 0,
    kUIAckBegin = 1,
    kUIReqEnd = 2,
    kUIAckEnd = 3,
    kUIQryInfo = 4,
    kUIRpyInfo = 5,
};

void Append(Bytes& to, const Bytes& more)
{
    to.insert(to.end(), more.begin(), more.end());
}

struct Geometry {
    uint16_t regions = 1;
    uint32_t sectorCount = 16;
    uint32_t sectorSize = 65536;
};

// The instrument's side, as far as the client needs one: it answers every request of the
// client and of its display at the next turn, with result 0 unless told otherwise.
class CScriptedInstrument {
public:
    explicit CScriptedInstrument(CTestInstrumentPort& port) : m_port(port)
    {
        port.SetSendHook([this](const SentFrame& frame) { Answer(frame); });
    }

    Geometry geometry;
    // The acknowledgement of the occurrence-th request of an id (from 0) carries this result.
    struct Refusal {
        uint32_t request = 0;
        uint32_t occurrence = 0;
        uint16_t result = 0;
    };
    std::optional<Refusal> refusal;
    std::set<std::pair<uint32_t, uint32_t>> silentTo;  // (protocol, request id) left unanswered
    std::vector<std::array<uint8_t, 3>> displayElements = {{0, 2, 0}};
    uint32_t displayInfoResult = 0;

private:
    void Answer(const SentFrame& sent)
    {
        const std::optional<FrameParts> frame = SplitFrame(sent.bytes);
        if (!frame || silentTo.contains({frame->protocolId, frame->msgId}))
            return;
        if (frame->protocolId == kIT)
            AnswerIT(frame->msgId);
        else if (frame->protocolId == kUI)
            AnswerUI(frame->msgId);
    }

    void AnswerIT(uint32_t request)
    {
        if (request == kQryInfo)
            return Reply(kIT, kITVersion, kRpyInfo, InfoBody());
        const uint32_t occurrence = m_seen[request]++;
        const bool refused =
            refusal && refusal->request == request && refusal->occurrence == occurrence;
        Reply(kIT, kITVersion, request + 1, BigEndian16(refused ? refusal->result : 0));
    }

    void AnswerUI(uint32_t request)
    {
        if (request == kUIQryInfo) {
            Bytes body = BigEndian32(displayInfoResult);
            body.push_back(static_cast<uint8_t>(displayElements.size()));
            for (const auto& element : displayElements)
                body.insert(body.end(), element.begin(), element.end());
            return Reply(kUI, 1, kUIRpyInfo, body);
        }
        if (request == kUIReqBegin || request == kUIReqEnd)
            Reply(kUI, 1, request + 1, BigEndian32(0));
    }

    Bytes InfoBody() const
    {
        Bytes body = BigEndian16(geometry.regions);
        for (uint16_t i = 0; i < geometry.regions; ++i) {
            Append(body, BigEndian32(kFlashStart));
            Append(body, BigEndian32(geometry.sectorCount));
            Append(body, BigEndian32(geometry.sectorSize));
        }
        Append(body, BigEndian16(0));  // memories 1 and 2: none
        Append(body, BigEndian16(0));
        return body;
    }

    void Reply(uint32_t protocol, uint32_t version, uint32_t msgId, const Bytes& body)
    {
        m_port.DeliverFrame(MakeFrame(protocol, version, msgId, body));
    }

    CTestInstrumentPort& m_port;
    std::map<uint32_t, uint32_t> m_seen;
};

class CFinishLog : public IITFinish {
public:
    void ITProtocolFinished(bool success) override { reports.push_back(success); }
    void ITProtocolFinishedBoot(unsigned) override
    {
        ADD_FAILURE() << "never called by the client";
    }
    void GetInstrumentInfo(int&, uint16_t&, uint16_t&) override
    {
        ADD_FAILURE() << "never called by the client";
    }

    std::vector<bool> reports;
};

// Bytes 0, 1, 2... wrapping: every block differs from its neighbours.
Bytes Image(size_t size)
{
    Bytes image(size);
    std::iota(image.begin(), image.end(), uint8_t{0});
    return image;
}

class ITProtocolTest : public ::testing::Test {
public:
    static constexpr uint32_t kTxSize = 49152;

    void Start(bool useDisplay, Bytes image = Image(100000))
    {
        m_image = std::move(image);
        client = std::make_unique<CITProtocol>(port, finish, progress, m_txBuffer.data(), kTxSize,
                                               useDisplay, kITVersion);
        client->SetJournal(&progress);
        port.RegisterProtocol(client.get());
        EXPECT_TRUE(client->StartImage(m_image.data(), static_cast<uint32_t>(m_image.size())));
    }

    void Run() { ASSERT_TRUE(PumpEventsUntilIdle()); }

    // Every frame sent, taken apart.
    std::vector<FrameParts> Sent(std::optional<uint32_t> protocol = std::nullopt) const
    {
        std::vector<FrameParts> frames;
        for (const SentFrame& sent : port.GetSentFrames()) {
            const auto frame = SplitFrame(sent.bytes);
            EXPECT_TRUE(frame.has_value()) << "malformed frame";
            if (frame && (!protocol || frame->protocolId == *protocol))
                frames.push_back(*frame);
        }
        return frames;
    }

    std::vector<uint32_t> SentIds(uint32_t protocol) const
    {
        std::vector<uint32_t> ids;
        for (const FrameParts& frame : Sent(protocol))
            ids.push_back(frame.msgId);
        return ids;
    }

    // The lengths of the data blocks sent.
    std::vector<uint32_t> Blocks() const
    {
        std::vector<uint32_t> lengths;
        for (const FrameParts& frame : Sent(kIT))
            if (frame.msgId == kReqXfrData)
                lengths.push_back(ReadBigEndian32(frame.body, 0));
        return lengths;
    }

    // What the display was sent: "text:..." and "progress:n", in order.
    std::vector<std::string> DisplayShown() const
    {
        std::vector<std::string> shown;
        for (const FrameParts& frame : Sent(kUI))
            if (auto entry = Mirlo::Test::DisplayShown(frame.msgId, frame.body))
                shown.push_back(*entry);
        return shown;
    }

    // A reply from the instrument that the script would not give.
    void Inject(uint32_t msgId, const Bytes& body)
    {
        port.DeliverFrame(MakeFrame(kIT, kITVersion, msgId, body));
        Run();
    }

    CTestInstrumentPort port;
    CScriptedInstrument instrument{port};
    CProgressLog progress;
    CFinishLog finish;
    std::unique_ptr<CITProtocol> client;

private:
    Bytes m_image;
    Bytes m_txBuffer = Bytes(kTxSize);
};

// The largest CReqXfrData frame that the buffer holds, but never more than 64 KiB of data; a
// buffer that holds no data at all fails the transfer instead of sending empty blocks for ever.
TEST_F(ITProtocolTest, BlockSizeFollowsTheTransmitBuffer)
{
    for (const auto& [txSize, blockSize] :
         {std::pair{49152u, 49130u}, {65558u, 65536u}, {200000u, 65536u}, {23u, 1u}, {22u, 0u}}) {
        Bytes buffer(txSize);
        const CITProtocol sized(port, finish, progress, buffer.data(), txSize, false, kITVersion);
        EXPECT_EQ(sized.GetBlockSize(), blockSize) << txSize;
    }
    EXPECT_EQ(CITProtocol::LargestFrameSize(port), 65558u);

    Bytes tiny(22);
    CITProtocol starved(port, finish, progress, tiny.data(), 22, false, kITVersion);
    const Bytes image = Image(10);
    EXPECT_FALSE(starved.StartImage(image.data(), 10));
    EXPECT_EQ(starved.GetState(), CITProtocol::kFailed);
    EXPECT_EQ(progress.status, "ERROR: Messages to the instrument are too small to carry data.");
    EXPECT_EQ(finish.reports, std::vector<bool>{false});
    EXPECT_TRUE(port.GetSentFrames().empty());
}

// The worked case: a 100,000-byte image, 16 sectors of 64 KiB, a 49,152-byte buffer.
TEST_F(ITProtocolTest, TransfersInAcknowledgedBlocksWithProgress)
{
    Start(false);
    Run();

    EXPECT_EQ(progress.progress, (std::vector<int>{0, 15, 50, 30, 64, 98, 100}));
    EXPECT_EQ(progress.messages,
              (std::vector<std::string>{"Freeing space for update...", "Sending update..."}));
    EXPECT_EQ(SentIds(kIT),
              (std::vector<uint32_t>{kQryInfo, kReqErase, kReqErase, kReqXfrBegin, kReqXfrData,
                                     kReqXfrData, kReqXfrData, kReqXfrEnd}));
    EXPECT_TRUE(SentIds(kUI).empty());

    const std::vector<FrameParts> it = Sent(kIT);
    // Memory 0, region 0, sectors 0 and 1.
    EXPECT_EQ(it[1].body, (Bytes{0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(it[2].body, (Bytes{0, 0, 0, 0, 0, 0, 0, 1}));
    // Memory 0, region 0, the region's start, the image's length.
    EXPECT_EQ(it[3].body, (Bytes{0, 0, 0, 0, 0x00, 0x10, 0x00, 0x00, 0x00, 0x01, 0x86, 0xA0}));
    EXPECT_EQ(Blocks(), (std::vector<uint32_t>{49130, 49130, 1740}));

    // The blocks carry the image in order, and the end its byte sum modulo 65,536.
    Bytes carried;
    for (const FrameParts& frame : it)
        if (frame.msgId == kReqXfrData)
            carried.insert(carried.end(), frame.body.begin() + 4, frame.body.end());
    const Bytes image = Image(100000);
    EXPECT_EQ(carried, image);
    EXPECT_EQ(it.back().body, BigEndian16(ByteSum16(image.data(), 100000, 0)));

    EXPECT_EQ(client->GetState(), CITProtocol::kSucceeded);
    EXPECT_TRUE(client->Succeeded());
    EXPECT_FALSE(client->IsRunning());
    EXPECT_EQ(finish.reports, std::vector<bool>{true});
    for (const FrameParts& frame : it)
        EXPECT_EQ(frame.version, kITVersion);
}

// The display mirrors texts (when it has a text element) and every progress value but the 50;
// the engine hears of the success once the display has ended.
TEST_F(ITProtocolTest, MirrorsTheTransferOnTheDisplay)
{
    const std::vector<std::string> progressShown = {"progress:0",  "progress:15", "progress:30",
                                                    "progress:64", "progress:98", "progress:100"};
    for (const bool hasText : {true, false}) {
        SCOPED_TRACE(hasText ? "display with text" : "display without text");
        port.ClearSentFrames();
        finish.reports.clear();
        progress.progress.clear();
        instrument.displayElements = {{hasText ? uint8_t{0} : uint8_t{1}, 2, 0}, {1, 0, 0}};
        Start(true);
        Run();

        std::vector<std::string> expected = progressShown;
        if (hasText) {
            expected.insert(expected.begin(), "text:Erasing...");
            expected.insert(expected.begin() + 3, "text:Receiving...");
        }
        EXPECT_EQ(DisplayShown(), expected);
        EXPECT_EQ(progress.progress, (std::vector<int>{0, 15, 50, 30, 64, 98, 100}));
        const std::vector<uint32_t> ui = SentIds(kUI);
        ASSERT_GE(ui.size(), 3u);
        EXPECT_EQ(ui.front(), kUIQryInfo);
        EXPECT_EQ(ui[1], kUIReqBegin);
        EXPECT_EQ(ui.back(), kUIReqEnd);
        EXPECT_EQ(Blocks(), (std::vector<uint32_t>{49130, 49130, 1740}));
        EXPECT_EQ(finish.reports, std::vector<bool>{true});
        EXPECT_FALSE(client->IsRunning());
    }
}

// A display that refuses its query is not used, and the transfer goes on without it.
TEST_F(ITProtocolTest, ADisplayThatRefusesItsQueryIsLeftOut)
{
    instrument.displayInfoResult = 4;
    Start(true);
    Run();
    EXPECT_EQ(SentIds(kUI), std::vector<uint32_t>{kUIQryInfo});
    EXPECT_EQ(finish.reports, std::vector<bool>{true});
}

TEST_F(ITProtocolTest, ImagesUpToTheRegionFit)
{
    Start(false, Image(16 * 65536));
    Run();
    EXPECT_EQ(SentIds(kIT).size(), 1u + 16 + 1 + 22 + 1);  // info, erases, begin, blocks, end
    EXPECT_EQ(finish.reports, std::vector<bool>{true});
}

// 258 bytes of 0xFF sum to 65,790, which wraps to 0x00FE.
TEST_F(ITProtocolTest, ClosesTheTransferWithTheWrappedByteSum)
{
    Start(false, Bytes(258, 0xFF));
    Run();
    EXPECT_EQ(Sent(kIT).back().body, (Bytes{0x00, 0xFE}));
}

// Every cause with which the client itself ends a transfer: its text, state 2, and one report
// of the failure to the engine; a refusal notes the instrument's result code as well.
struct FailureCase {
    const char* name;
    std::function<void(CScriptedInstrument&)> arrange;
    size_t imageSize;
    std::string text;
    std::string note = {};

    friend void PrintTo(const FailureCase& row, std::ostream* out) { *out << row.name; }
};

class ITProtocolFailureTest : public ITProtocolTest,
                              public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ITProtocolFailureTest, EndsInTheFailedStateWithItsText)
{
    GetParam().arrange(instrument);
    Start(false, Image(GetParam().imageSize));
    Run();
    if (client->IsRunning()) {  // a request left unanswered
        EXPECT_TRUE(FireTimer(*client));
    }

    EXPECT_EQ(client->GetState(), CITProtocol::kFailed);
    EXPECT_EQ(progress.status, GetParam().text);
    const std::string& note = GetParam().note;
    EXPECT_EQ(progress.notes, note.empty() ? std::vector<std::string>{} : std::vector{note});
    EXPECT_EQ(finish.reports, std::vector<bool>{false});
    EXPECT_FALSE(client->IsRunning());
    EXPECT_FALSE(client->Succeeded());

    // Nothing more happens: a late answer only says that it was not expected.
    Inject(kAckXfrData, BigEndian16(0));
    EXPECT_EQ(progress.status, "Unexpected CAckXfrData message. State seems broken (2).");
    EXPECT_EQ(finish.reports, std::vector<bool>{false});
}

INSTANTIATE_TEST_SUITE_P(
    Causes, ITProtocolFailureTest,
    ::testing::Values(
        FailureCase{"SecondSectorRefused",
                    [](CScriptedInstrument& i) {
                        i.refusal = {kReqErase, 1, 3};
                    },
                    100000, "Erase sector 1 failed", "CAckErase result 3 for sector 1"},
        FailureCase{"ImageTooBig", [](CScriptedInstrument&) {}, 16 * 65536 + 1,
                    "Error: File is too big! Memory is only 1024 KB."},
        FailureCase{"NoRegion", [](CScriptedInstrument& i) { i.geometry.regions = 0; }, 100000,
                    "ERROR: Instrument reports no memory for the update."},
        FailureCase{"SectorSizeZero", [](CScriptedInstrument& i) { i.geometry.sectorSize = 0; },
                    100000, "Error: File is too big! Memory is only 0 KB."},
        FailureCase{"BeginRefused",
                    [](CScriptedInstrument& i) {
                        i.refusal = {kReqXfrBegin, 0, 1};
                    },
                    100000, "ERROR: Unable to initiate data transfer.", "CAckXfrBegin result 1"},
        FailureCase{"BlockRefused",
                    [](CScriptedInstrument& i) {
                        i.refusal = {kReqXfrData, 1, 2};
                    },
                    100000, "ERROR: Data transfer failed.",
                    "CAckXfrData result 2 for data block 1"},
        FailureCase{"EndRefused",
                    [](CScriptedInstrument& i) {
                        i.refusal = {kReqXfrEnd, 0, 1};
                    },
                    100000, "ERROR: Unable to complete data transfer.", "CAckXfrEnd result 1"},
        FailureCase{"NoMemoryReply",
                    [](CScriptedInstrument& i) {
                        i.silentTo = {{kIT, kQryInfo}};
                    },
                    100000, "ERROR: Timeout: No reply from synth"},
        FailureCase{"NoEraseReply",
                    [](CScriptedInstrument& i) {
                        i.silentTo = {{kIT, kReqErase}};
                    },
                    100000, "ERROR: Timeout: No reply from synth"},
        FailureCase{"NoBlockReply",
                    [](CScriptedInstrument& i) {
                        i.silentTo = {{kIT, kReqXfrData}};
                    },
                    100000, "ERROR: Timeout: No reply from synth"}),
    [](const auto& row) { return std::string(row.param.name); });

// An answer in a state that does not expect it: its text with the state's number, then state 2
// and one report of the failure.
struct UnexpectedCase {
    const char* name;
    std::pair<uint32_t, uint32_t> silentTo;  // where the transfer stops
    std::function<void(ITProtocolTest&)> provoke;
    std::string text;

    friend void PrintTo(const UnexpectedCase& row, std::ostream* out) { *out << row.name; }
};

class ITProtocolUnexpectedTest : public ITProtocolTest,
                                 public ::testing::WithParamInterface<UnexpectedCase> {};

TEST_P(ITProtocolUnexpectedTest, FailsWithTheStateNumber)
{
    instrument.silentTo = {GetParam().silentTo};
    Start(false);
    Run();
    GetParam().provoke(*this);
    Run();

    EXPECT_EQ(progress.status, GetParam().text);
    EXPECT_EQ(client->GetState(), CITProtocol::kFailed);
    EXPECT_EQ(finish.reports, std::vector<bool>{false});
    EXPECT_FALSE(client->IsRunning());
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ITProtocolUnexpectedTest,
    ::testing::Values(
        UnexpectedCase{"AckEraseWhileAskingMemory",
                       {kIT, kQryInfo},
                       [](ITProtocolTest& test) { test.Inject(kAckErase, BigEndian16(0)); },
                       "Unexpected CAckErase message. State seems broken (9)."},
        UnexpectedCase{"InfoWhileErasing",
                       {kIT, kReqErase},  // three empty memory lists
                       [](ITProtocolTest& test) { test.Inject(kRpyInfo, Bytes(6, 0)); },
                       "Unexpected CRpyInfo message. State seems broken (11)."},
        UnexpectedCase{"AckDataWhileBeginning",
                       {kIT, kReqXfrBegin},
                       [](ITProtocolTest& test) { test.Inject(kAckXfrData, BigEndian16(0)); },
                       "Unexpected CAckXfrData message. State seems broken (12)."},
        UnexpectedCase{"AckEndWhileSending",
                       {kIT, kReqXfrData},
                       [](ITProtocolTest& test) { test.Inject(kAckXfrEnd, BigEndian16(0)); },
                       "Unexpected CAckXfrEnd message. State seems broken (14)."},
        UnexpectedCase{"AckBeginWhileEnding",
                       {kIT, kReqXfrEnd},
                       [](ITProtocolTest& test) { test.Inject(kAckXfrBegin, BigEndian16(0)); },
                       "Unexpected CAckXfrBegin message. State seems broken (15)."},
        UnexpectedCase{"DisplayInfoWithoutDisplay",
                       {kIT, kQryInfo},
                       [](ITProtocolTest& test) { test.client->OnInfoRecevied(false, 0, {}); },
                       "Unexpected OnInfoRecevied. State seems broken (9)."},
        UnexpectedCase{"DisplayBeginWithoutDisplay",
                       {kIT, kReqErase},
                       [](ITProtocolTest& test) { test.client->AfterUIBegin(false); },
                       "Unexpected AfterUIBegin. State seems broken (11)."}),
    [](const auto& row) { return std::string(row.param.name); });

// After a success, a late answer is only reported: the success stands and is not reported again.
TEST_F(ITProtocolTest, ALateAnswerLeavesTheSuccessStanding)
{
    Start(false);
    Run();
    Inject(kAckErase, BigEndian16(0));
    EXPECT_EQ(progress.status, "Unexpected CAckErase message. State seems broken (1).");
    EXPECT_EQ(client->GetState(), CITProtocol::kSucceeded);
    EXPECT_EQ(finish.reports, std::vector<bool>{true});

    port.DeliverError({19, 0});
    Run();
    EXPECT_EQ(progress.status, "Unexpected CAckErase message. State seems broken (1).");
}

// The display is optional: one that leaves its info query, its begin or its end unanswered holds
// the transfer up for the reply time-out only. Then the transfer goes on without it, to its
// success, sending the display nothing more; the display's late answer finds nobody.
TEST_F(ITProtocolTest, ADisplayThatLeavesAWaitUnansweredIsLeftOut)
{
    const auto lateAnswer = [](uint32_t request) {
        Bytes body = BigEndian32(0);
        if (request == kUIQryInfo)
            body.insert(body.end(), {1, 0, 2, 0});  // one text line
        return MakeFrame(kUI, 1, request + 1, body);
    };
    for (const uint32_t request : {kUIQryInfo, kUIReqBegin, kUIReqEnd}) {
        SCOPED_TRACE(request);
        port.ClearSentFrames();
        finish.reports.clear();
        progress = {};
        instrument.silentTo = {{kUI, request}};
        Start(true);
        Run();
        ASSERT_TRUE(client->IsRunning());
        EXPECT_EQ(client->GetInterval(), 60000);
        EXPECT_TRUE(finish.reports.empty());
        ASSERT_EQ(SentIds(kUI).back(), request);
        const size_t shown = DisplayShown().size();

        ASSERT_TRUE(FireTimer(*client));
        Run();
        EXPECT_EQ(client->GetState(), CITProtocol::kSucceeded);
        EXPECT_TRUE(client->Succeeded());
        EXPECT_FALSE(client->IsRunning());
        EXPECT_EQ(finish.reports, std::vector<bool>{true});
        EXPECT_EQ(Blocks(), (std::vector<uint32_t>{49130, 49130, 1740}));
        EXPECT_EQ(progress.progress, (std::vector<int>{0, 15, 50, 30, 64, 98, 100}));
        EXPECT_EQ(progress.status, "Sending update...");
        EXPECT_EQ(SentIds(kUI).back(), request);
        EXPECT_EQ(DisplayShown().size(), shown);

        port.DeliverFrame(lateAnswer(request));
        Run();
        EXPECT_EQ(progress.status, "Sending update...");
        EXPECT_EQ(finish.reports, std::vector<bool>{true});
    }
}

// Port errors and the port closing reach the engine too, which ends the update itself: the
// client fails without reporting, and no time-out of its own comes later.
TEST_F(ITProtocolTest, PortTroubleEndsTheTransferWithoutAReport)
{
    instrument.silentTo = {{kIT, kReqXfrData}};
    Start(false);
    Run();
    port.DeliverError({19, 0});
    Run();
    EXPECT_EQ(progress.status, "CITProtocol::OnError 19 (Test port error 19 (0))");
    EXPECT_EQ(client->GetState(), CITProtocol::kFailed);
    EXPECT_FALSE(client->IsRunning());
    EXPECT_TRUE(finish.reports.empty());

    Start(false);
    Run();
    const size_t shown = progress.messages.size();
    port.DeliverClose();
    Run();
    EXPECT_EQ(client->GetState(), CITProtocol::kFailed);
    EXPECT_FALSE(client->IsRunning());
    EXPECT_EQ(progress.messages.size(), shown);  // the engine says that contact was lost
    EXPECT_TRUE(finish.reports.empty());
}

// A reply of the client's own protocol that its frame cannot carry reaches only the client: it
// reports that failure to the engine, which would otherwise never learn of it.
TEST_F(ITProtocolTest, AnUndecodableReplyIsReported)
{
    instrument.silentTo = {{kIT, kReqXfrData}};
    Start(false);
    Run();
    Inject(kAckXfrData, Bytes{0});  // one byte of a two-byte result
    EXPECT_EQ(progress.status, "CITProtocol::OnError 3 (Buffer size error)");
    EXPECT_EQ(client->GetState(), CITProtocol::kFailed);
    EXPECT_EQ(finish.reports, std::vector<bool>{false});
}

}  // namespace
