/*
 * Handles the control protocol on the instrument's side. Each handler either reads what it reports
 * from the IControlTarget or passes a change on to it, and any answer goes back through the port.
 * The object registers on the port when built and unregisters when destroyed, so the port must
 * outlive it.
 */
#include "sim/lumaro/SimCtrl.h"

namespace Sim {

using namespace Kesta::Protocol::Ctrl;

CSimCtrl::CSimCtrl(CDevicePort& port, IControlTarget& target)
    : CCtrlBase(&port)
    , m_port(port)
    , m_target(target)
{
    m_port.RegisterProtocol(this);
}

CSimCtrl::~CSimCtrl()
{
    m_port.UnregisterProtocol(this);
}

void CSimCtrl::OnReqSetSerial(const CReqSetSerial& message)
{
    m_target.SetSerialNumber(message.serial);
    CAckSetSerial ack(*this);
    ack.result = 0;
    m_port.Answer(ack);
}

void CSimCtrl::OnQryVersionSpec(const CQryVersionSpec& message)
{
    CRpyVersionSpec reply(*this);  // says "cannot tell" until filled
    // A component the target does not know leaves the reply's default result, so the host still
    // gets an answer.
    if (const auto known = m_target.GetComponentVersion(message.component)) {
        reply.result = 0;
        reply.version = known->version;
        reply.build = known->build;
    }
    m_port.Answer(reply);
}

void CSimCtrl::OnReqReboot(const CReqReboot& message)
{
    // No answer is sent from here; the target carries out the reboot.
    m_target.Reboot(message.mode);
}

void CSimCtrl::OnQryProtocol(const CQryProtocol&)
{
    CRpyProtocol reply(*this);
    for (const auto& [id, version] : m_target.GetProtocols()) {
        // Ids at or past the reply's table size are skipped, so those protocols go unreported.
        if (id < CRpyProtocol::kProtocolIds) {
            reply.present[id] = true;
            reply.version[id] = version;
        }
    }
    m_port.Answer(reply);
}

void CSimCtrl::OnQryVersion(const CQryVersion&)
{
    CRpyVersion reply(*this);
    reply.mode = m_target.GetRunMode();
    m_port.Answer(reply);
}

}  // namespace Sim
