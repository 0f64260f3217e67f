#pragma once

#include <wx/timer.h>

namespace Mirlo::Port {

// The one-shot reply timer of a protocol client. A client inherits it beside its protocol base,
// so a time-out arrives on the GUI thread, between received frames, as OnTimeout on the client.
// The timer owns itself: no timer event ever reaches a window.
class CTimeoutHandler : public wxTimer {
public:
    // The time-out every client allows for a reply.
    static constexpr int kReplyTimeoutMs = 60000;

    CTimeoutHandler();

    // The timer's expiry; a test may call it to fire the time-out at once.
    void Notify() override;

    virtual void OnTimeout() = 0;

    // Starts the one-shot interval, restarting it if it runs. Returns whether the timer started.
    bool StartTimeout(int milliseconds);
    void StopTimeout();
};

}  // namespace Mirlo::Port
