#include "usb/WakeFrame.h"

#include "protocol/ctrl/CtrlBase.h"
#include "protocol/ctrl/VersionMessages.h"
#include "protocol/port/PortUSBBase.h"

namespace Mirlo::USB {

namespace {

using Kesta::CBitStreamI;
using Kesta::CBitStreamO;
using Kesta::Port::CProtocolBase;
using Kesta::Port::MsgHeader;
using Kesta::Port::PortError;

// Lays frames out and reads them as on the USB pipe, and carries none: the manager writes the wake
// frame onto the pipe itself.
class CFramingPort final : public Kesta::Port::CPortUSBBase {
public:
    uint32_t SendSync(CProtocolBase*, CBitStreamO&) override { return 1; }
    uint32_t Send(CProtocolBase*, CBitStreamO&) override { return kSendFailure; }
    uint32_t GetMaxMessageSize() const override { return 0; }
    std::string GetPortErrorText(const PortError&) const override { return {}; }
};

// Stamps the Ctrl protocol's id and version into the header; it never receives.
class CCtrlSender final : public CProtocolBase {
public:
    explicit CCtrlSender(Kesta::Port::CPortBase* port)
        : CProtocolBase(port, Kesta::Protocol::Ctrl::CCtrlBase::kVersion)
    {
    }

    void Dispatch(CBitStreamI&, const MsgHeader&) override {}
    uint32_t GetProtocolId() const override
    {
        return Kesta::Protocol::Ctrl::CCtrlBase::kProtocolId;
    }
};

// Hears the Ctrl messages of the frames that the framing port reads, and notes whether one was the
// version reply.
class CCtrlListener final : public CProtocolBase {
public:
    explicit CCtrlListener(Kesta::Port::CPortBase* port)
        : CProtocolBase(port, Kesta::Protocol::Ctrl::CCtrlBase::kVersion)
    {
    }

    void Dispatch(CBitStreamI&, const MsgHeader& header) override
    {
        heardVersion = header.msgId == Kesta::Protocol::Ctrl::CRpyVersion::kId;
    }
    uint32_t GetProtocolId() const override
    {
        return Kesta::Protocol::Ctrl::CCtrlBase::kProtocolId;
    }

    bool heardVersion = false;
};

}  // namespace

WakeFrame::WakeFrame()
{
    CFramingPort port;
    CCtrlSender ctrl(&port);
    CBitStreamO stream(m_buffer.data(), static_cast<uint32_t>(m_buffer.size() * 8));
    Kesta::Protocol::Ctrl::CQryVersion query(ctrl);
    m_size = query.Write(stream);
}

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
