#include "update/TimeoutHandler.h"

namespace Mirlo::Port {

CTimeoutHandler::CTimeoutHandler()
{
    SetOwner(this, wxID_ANY);
}

void CTimeoutHandler::Notify()
{
    OnTimeout();
}

bool CTimeoutHandler::StartTimeout(int milliseconds)
{
    return Start(milliseconds, wxTIMER_ONE_SHOT);
}

void CTimeoutHandler::StopTimeout()
{
    if (IsRunning())
        Stop();
}

}  // namespace Mirlo::Port
