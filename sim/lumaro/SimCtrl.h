#pragma once

#include "protocol/ctrl/CtrlBase.h"
#include "sim/lumaro/ControlTarget.h"
#include "sim/lumaro/DevicePort.h"

namespace Sim {

// The instrument's side of the control protocol, spoken in every mode.
class CSimCtrl final : public Kesta::Protocol::Ctrl::CCtrlBase {
public:
    // Registers itself on the port for its lifetime.
    CSimCtrl(CDevicePort& port, IControlTarget& target);
    ~CSimCtrl() override;

    void OnReqSetSerial(const Kesta::Protocol::Ctrl::CReqSetSerial& message) override;
    void OnQryVersionSpec(const Kesta::Protocol::Ctrl::CQryVersionSpec& message) override;
    // Code is only ever started by the instrument's own firmware; the request is not answered.
    void OnReqBoot(const Kesta::Protocol::Ctrl::CReqBoot&) override {}
    void OnReqReboot(const Kesta::Protocol::Ctrl::CReqReboot& message) override;
    void OnQryProtocol(const Kesta::Protocol::Ctrl::CQryProtocol& message) override;
    void OnQryVersion(const Kesta::Protocol::Ctrl::CQryVersion& message) override;

    // The host's messages only.
    void OnAckSetSerial(const Kesta::Protocol::Ctrl::CAckSetSerial&) override {}
    void OnRpyVersionSpec(const Kesta::Protocol::Ctrl::CRpyVersionSpec&) override {}
    void OnRpyProtocol(const Kesta::Protocol::Ctrl::CRpyProtocol&) override {}
    void OnRpyVersion(const Kesta::Protocol::Ctrl::CRpyVersion&) override {}

private:
    CDevicePort& m_port;
    IControlTarget& m_target;
};

}  // namespace Sim
