/*
 * Serves the display protocol on the instrument's side and records what the host shows into a
 * DisplayModel owned by the caller. The DisplayKind decides which elements the info reply
 * describes. Silent ignores every request: it records nothing and answers nothing. Registration on
 * the port lasts for the object's life.
 */
#include "sim/lumaro/SimUI.h"

#include <algorithm>

namespace Sim {

using namespace Kesta::Protocol::UI;

namespace {

// Kind 0 is a text line; a second byte above 1 asks for the progress flag.
constexpr DisplayElement kTextLine{0, 2, CReqText::kMaxKeptLength};
constexpr DisplayElement kProgressBar{1, 2, 100};
constexpr DisplayElement kLamp{2, 1, 1};
constexpr uint32_t kTenElements = 10;

}  // namespace

CSimUI::CSimUI(CDevicePort& port, DisplayKind kind, DisplayModel& display)
    : CUIBase(&port)
    , m_port(port)
    , m_kind(kind)
    , m_display(display)
{
    m_port.RegisterProtocol(this);
}

CSimUI::~CSimUI()
{
    m_port.UnregisterProtocol(this);
}

void CSimUI::OnReqProgress(const CReqProgress& message)
{
    // Progress and text requests are recorded but never answered.
    if (!IsSilent())
        m_display.lastProgress = message.percent;
}

void CSimUI::OnReqText(const CReqText& message)
{
    if (!IsSilent())
        m_display.lastText = message.GetText();
}

void CSimUI::OnQryInfo(const CQryInfo&)
{
    if (IsSilent())
        return;
    CRpyInfo reply(*this);
    reply.result = 0;
    // Without text, the progress bar becomes element 0.
    if (m_kind != DisplayKind::WithoutText)
        reply.elements[reply.count++] = kTextLine;
    reply.elements[reply.count++] = kProgressBar;
    if (m_kind == DisplayKind::TenElements) {
        // Every remaining slot becomes a lamp, and the count is set to kTenElements.
        std::fill(reply.elements.begin() + reply.count, reply.elements.end(), kLamp);
        reply.count = kTenElements;
    }
    m_port.Answer(reply);
}

template <typename Ack>
void CSimUI::Acknowledge(bool& noted)
{
    if (IsSilent())
        return;
    // The flag is set only when an answer goes out, so a Silent display leaves begun and ended
    // false.
    noted = true;
    Ack ack(*this);
    ack.result = 0;
    m_port.Answer(ack);
}

void CSimUI::OnReqEnd(const CReqEnd&)
{
    Acknowledge<CAckEnd>(m_display.ended);
}

void CSimUI::OnReqBegin(const CReqBegin&)
{
    Acknowledge<CAckBegin>(m_display.begun);
}

}  // namespace Sim
