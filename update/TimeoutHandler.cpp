/*
 * Runs a client's reply time-out on one self-owned one-shot wxTimer. A restart with the same
 * interval while the timer runs only moves a deadline, and the expiry then rearms for what is
 * left. A reply scope defers stopping, so a reply that leads straight to a new request keeps the
 * toolkit's timer running.
 */
#include "update/TimeoutHandler.h"

namespace Mirlo::Port {

CTimeoutHandler::CTimeoutHandler()
{
    SetOwner(this, wxID_ANY);
}

void CTimeoutHandler::Notify()
{
    if (m_deadline) {
        // Rounding up matters: with 0.4 ms left, the timer rearms for 1 ms and does not fire
        // early.
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(*m_deadline - Clock::now()).count();
        if (left > 0) {
            wxTimer::Start(static_cast<int>(left), wxTIMER_ONE_SHOT);
            return;
        }
        m_deadline.reset();
    }
    OnTimeout();
}

void CTimeoutHandler::Stop()
{
    m_deadline.reset();
    m_stopDeferred = false;
    wxTimer::Stop();
}

bool CTimeoutHandler::StartTimeout(int milliseconds)
{
    m_stopDeferred = false;
    // For example, restarting 60000 ms at 10 s in sets the deadline 60 s from now, and the old
    // expiry rearms for about 10 s.
    if (IsRunning() && IsOneShot() && GetInterval() == milliseconds) {
        m_deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
        return true;
    }
    m_deadline.reset();
    return wxTimer::Start(milliseconds, wxTIMER_ONE_SHOT);
}

void CTimeoutHandler::StopTimeout()
{
    if (!IsRunning())
        return;
    // Inside a reply scope the timer keeps running until the last scope ends.
    if (m_replyScopes > 0)
        m_stopDeferred = true;
    else
        Stop();
}

CTimeoutHandler::CReplyScope::CReplyScope(CTimeoutHandler& handler) : m_handler(handler)
{
    ++m_handler.m_replyScopes;
}

CTimeoutHandler::CReplyScope::~CReplyScope()
{
    if (--m_handler.m_replyScopes == 0 && m_handler.m_stopDeferred)
        m_handler.Stop();
}

}  // namespace Mirlo::Port
