#include "usb/platform/GuiThreadWake.h"

#include <wx/event.h>

#include <atomic>

namespace Mirlo::USB::Platform {

// The toolkit's queued calls, which it makes when the thread's message queue is idle. A message of
// our own posted to a window would be cheaper, but posted messages come before the system's timers
// and paints: a device that answers at once would keep the window from repainting for as long as
// it answers.
class CGuiThreadWake::CImpl final : public wxEvtHandler {
public:
    explicit CImpl(std::function<void()> onWake) : m_onWake(std::move(onWake)) {}

    int32_t Ring()
    {
        if (!m_rung.exchange(true))
            CallAfter([this] {
                m_rung = false;
                m_onWake();  // last: it may destroy this object
            });
        return 0;
    }

private:
    std::function<void()> m_onWake;
    std::atomic<bool> m_rung{false};
};

CGuiThreadWake::CGuiThreadWake(std::function<void()> onWake)
    : m_impl(std::make_unique<CImpl>(std::move(onWake)))
{
}

CGuiThreadWake::~CGuiThreadWake() = default;

int32_t CGuiThreadWake::Ring()
{
    return m_impl->Ring();
}

}  // namespace Mirlo::USB::Platform
