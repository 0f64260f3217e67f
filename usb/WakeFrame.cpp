#include "usb/WakeFrame.h"

#include "protocol/port/PortUSBBase.h"
#include "protocol/port/ProtocolBase.h"

namespace Mirlo::USB {

namespace {

using Kesta::CBitStreamI;
using Kesta::CBitStreamO;
using Kesta::Port::CProtocolBase;
using Kesta::Port::MsgHeader;
using Kesta::Port::PortError;

// The Ctrl protocol's numbers that tell its version reply.
constexpr uint32_t kCtrlProtocolId = 7;
constexpr uint32_t kCtrlVersion = 0;
constexpr uint32_t kVersionReplyId = 1;

// Reads frames as on the USB pipe, and carries none.
class CFramingPort final : public Kesta::Port::CPortUSBBase {
public:
    uint32_t SendSync(CProtocolBase*, CBitStreamO&) override { return kSendFailure; }
    uint32_t Send(CProtocolBase*, CBitStreamO&) override { return kSendFailure; }
    uint32_t GetMaxMessageSize() const override { return 0; }
    std::string GetPortErrorText(const PortError&) const override { return {}; }
};

// Hears the Ctrl messages of the frames that the framing port reads, and notes whether one was the
// version reply.
class CCtrlListener final : public CProtocolBase {
public:
    explicit CCtrlListener(Kesta::Port::CPortBase* port) : CProtocolBase(port, kCtrlVersion) {}

    void Dispatch(CBitStreamI&, const MsgHeader& header) override
    {
        heardVersion = header.msgId == kVersionReplyId;
    }
    uint32_t GetProtocolId() const override { return kCtrlProtocolId; }

    bool heardVersion = false;
};

}  // namespace

bool WakeFrame::IsAnswer(std::span<const uint8_t> frame)
{
    CFramingPort port;
    CCtrlListener ctrl(&port);
    port.RegisterProtocol(&ctrl);
    CBitStreamI stream(frame.data(), static_cast<uint32_t>(frame.size() * 8));
    port.OnFrame(stream);
    port.UnregisterProtocol(&ctrl);
    return ctrl.heardVersion;
}

}  // namespace Mirlo::USB
