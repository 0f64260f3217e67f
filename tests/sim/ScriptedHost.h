#pragma once

#include "protocol/port/MsgBase.h"
#include "protocol/port/ProtocolBase.h"
#include "sim/lumaro/Config.h"
#include "tests/support/SimLumaroLink.h"
#include "tests/support/TestInstrumentPort.h"
#include "tools/builder/PackagePlan.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace SimTest {

// The host's end of one protocol: sends what the script writes, keeps every frame, port error,
// opening and closing that reaches it.
class CHostEnd final : public Kesta::Port::CProtocolBase {
public:
    struct Frame {
        uint32_t msgId = 0;
        std::vector<uint8_t> body;
    };

    // Registers itself on the port for its lifetime.
    CHostEnd(Kesta::Port::CPortBase& port, uint32_t protocolId, uint32_t version);
    ~CHostEnd() override;

    void Dispatch(Kesta::CBitStreamI& stream, const Kesta::Port::MsgHeader& header) override;
    void OnPortOpen() override { ++opens; }
    void OnPortClose() override { ++closes; }
    void OnError(const Kesta::Port::PortError& error) override { errors.push_back(error.code); }
    uint32_t GetProtocolId() const override { return m_protocolId; }

    // Writes the message (made on this end) into a frame and sends it.
    void Send(Kesta::Port::CMsgBase& message);
    // The longest frame that Send can write.
    uint32_t GetTransmitSize() const { return static_cast<uint32_t>(m_transmit.size()); }

    std::vector<Frame> received;
    std::vector<uint32_t> errors;
    int opens = 0;
    int closes = 0;

private:
    uint32_t m_protocolId;
    std::vector<uint8_t> m_transmit;
};

// Where and why a scripted exchange or update stopped.
struct Outcome {
    enum class Why {
        WentThrough,      // nothing stopped it
        NeverOpened,      // the instrument never became usable
        NoReply,          // the request was not answered
        Refused,          // answered with a result other than 0 (detail)
        PortError,        // the answer failed the port's checks (detail: the port code)
        Lost,             // the instrument left the bus
        NotInUpdateMode,  // still in mode detail after the reboot into update mode
        NoIT,             // update mode without the IT protocol
    };

    Why why = Why::WentThrough;
    uint32_t protocolId = 0;  // the request at which it stopped
    uint32_t msgId = 0;
    uint32_t detail = 0;

    bool Ok() const { return why == Why::WentThrough; }
    bool operator==(const Outcome&) const = default;
};

// A host that speaks plain Ctrl, IT and UI messages to a simulated Lumaro through the test
// instrument port, one exchange at a time: send, let the event loop run until nothing is left to
// do (every delay of the instrument is zero), look at what came back.
class CScriptedHost {
public:
    struct Answer {
        Outcome outcome;
        std::vector<uint8_t> body;  // of the reply, when outcome.Ok()
    };

    struct FlashRegion {
        uint32_t start = 0;
        uint32_t sectorCount = 0;
        uint32_t sectorSize = 0;
    };

    explicit CScriptedHost(Sim::Config config = {});

    // Sends the request and returns the body of the reply with message id replyId.
    Answer Ask(CHostEnd& end, Kesta::Port::CMsgBase& request, uint32_t replyId);
    // Sends a request that has no reply.
    void Tell(CHostEnd& end, Kesta::Port::CMsgBase& request);
    // Sends the request and looks at the result that leads its acknowledgement (u16 in IT, u32
    // in UI): Refused with that result when it is not 0.
    Outcome Acknowledge(CHostEnd& end, Kesta::Port::CMsgBase& request, uint32_t ackId);

    // The steps of an update, as the updater takes them.
    Outcome Connect();                  // plug in; the four version queries
    Outcome EnterUpdateMode();          // rebooting when needed; the protocols; the display
    Outcome QueryFlash();               // the IT memory description
    Outcome PrepareTransfer();          // the three above
    Outcome Erase(uint32_t byteCount);  // as many sectors as byteCount needs
    Outcome Transfer(std::span<const uint8_t> image, std::optional<uint16_t> checksum = {});
    Outcome EndDisplay();
    Outcome RebootToOs();
    // All of them.
    Outcome RunUpdate(std::span<const uint8_t> package);

    Mirlo::Test::CTestInstrumentPort port;
    Mirlo::Test::CSimLumaroLink link;
    Sim::CSimLumaro& instrument;
    CHostEnd ctrl;
    std::unique_ptr<CHostEnd> it;
    std::unique_ptr<CHostEnd> ui;
    bool displayHasText = false;
    FlashRegion flash;

private:
    uint32_t LastRequestId() const;
    Outcome Reboot(uint8_t mode);
    Answer AskMode();
    void ShowText(const char* text);
    void ShowProgress(uint32_t percent);
};

// The package that the updater carries: OS 1.66 build 2934, 4 MB.
const std::vector<uint8_t>& UpdatePackage();
// The same OS and layout in about 1.1 MB: data blocks and sectors enough for every named
// scenario's fault point, at a quarter of the work.
PackageBuilder::PackagePlan SmallPlan();
const std::vector<uint8_t>& SmallPackage();

// Big-endian reads of reply bodies.
uint32_t ReadBE(std::span<const uint8_t> body, size_t offset, size_t bytes);

}  // namespace SimTest
