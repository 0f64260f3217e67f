#pragma once

#include <wx/timer.h>

#include <chrono>
#include <optional>

namespace Mirlo::Port {

// The one-shot reply timer of a protocol client. A client inherits it beside its protocol base,
// so a time-out arrives on the GUI thread, between received frames, as OnTimeout on the client.
// The timer owns itself: no timer event ever reaches a window.
class CTimeoutHandler : public wxTimer {
public:
    // The time-out every client allows for a reply.
    static constexpr int kReplyTimeoutMs = 60000;

    CTimeoutHandler();

    // The timer's expiry: OnTimeout, unless the time-out was restarted while its timer ran and
    // the rest of its interval is still to come. A test stops the timer and calls it to fire the
    // time-out at once.
    void Notify() override;
    // Stops the timer; what is left of a restarted interval is forgotten with it.
    void Stop() override;

    virtual void OnTimeout() = 0;

    // Starts the one-shot interval, restarting it if it runs. Returns whether the timer started.
    bool StartTimeout(int milliseconds);
    void StopTimeout();

protected:
    // Handling a reply: the time-out that the reply stops is, as a rule, started again by the
    // request that the reply leads to. While a scope lives, stopping the time-out only marks it
    // stopped and leaves the toolkit's timer running, so that a start moves the deadline instead
    // of restarting the toolkit's timer for every reply; a time-out that is still stopped when the
    // scope ends stops its timer then.
    class CReplyScope {
    public:
        explicit CReplyScope(CTimeoutHandler& handler);
        ~CReplyScope();

        CReplyScope(const CReplyScope&) = delete;
        CReplyScope& operator=(const CReplyScope&) = delete;

    private:
        CTimeoutHandler& m_handler;
    };

private:
    using Clock = std::chrono::steady_clock;

    // When a time-out restarted while its timer ran ends; none when the timer's own expiry does.
    std::optional<Clock::time_point> m_deadline;
    int m_replyScopes = 0;
    bool m_stopDeferred = false;
};

}  // namespace Mirlo::Port
