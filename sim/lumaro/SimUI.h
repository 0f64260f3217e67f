#pragma once

#include "protocol/ui/UIBase.h"
#include "sim/lumaro/DevicePort.h"
#include "sim/lumaro/Scenario.h"

#include <cstdint>
#include <optional>
#include <string>

namespace Sim {

// What the host has put on the instrument's display.
struct DisplayModel {
    bool begun = false;  // a CReqBegin was answered
    bool ended = false;  // a CReqEnd was answered
    std::string lastText;
    std::optional<uint8_t> lastProgress;
};

// The instrument's side of the display protocol, spoken in update mode.
class CSimUI final : public Kesta::Protocol::UI::CUIBase {
public:
    // kind: anything but DisplayKind::Absent. Registers itself on the port for its lifetime.
    CSimUI(CDevicePort& port, DisplayKind kind, DisplayModel& display);
    ~CSimUI() override;

    void OnReqProgress(const Kesta::Protocol::UI::CReqProgress& message) override;
    void OnReqText(const Kesta::Protocol::UI::CReqText& message) override;
    void OnQryInfo(const Kesta::Protocol::UI::CQryInfo& message) override;
    void OnReqEnd(const Kesta::Protocol::UI::CReqEnd& message) override;
    void OnReqBegin(const Kesta::Protocol::UI::CReqBegin& message) override;

    // The host's messages only.
    void OnRpyInfo(const Kesta::Protocol::UI::CRpyInfo&) override {}
    void OnAckEnd(const Kesta::Protocol::UI::CAckEnd&) override {}
    void OnAckBegin(const Kesta::Protocol::UI::CAckBegin&) override {}

private:
    bool IsSilent() const { return m_kind == DisplayKind::Silent; }
    // Notes the request in the display model and acknowledges it with result 0.
    template <typename Ack>
    void Acknowledge(bool& noted);

    CDevicePort& m_port;
    DisplayKind m_kind;
    DisplayModel& m_display;
};

}  // namespace Sim
