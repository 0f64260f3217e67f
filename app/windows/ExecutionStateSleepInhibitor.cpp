#include "app/windows/ExecutionStateSleepInhibitor.h"

CExecutionStateSleepInhibitor::CExecutionStateSleepInhibitor(SetExecutionState setState)
    : m_setState(setState)
{
}

CExecutionStateSleepInhibitor::~CExecutionStateSleepInhibitor()
{
    if (m_keepingAwake)
        Allow(true);
}

void CExecutionStateSleepInhibitor::Allow(bool allow)
{
    // ES_CONTINUOUS makes the state last until the next call; alone, it drops the requirement.
    m_setState(allow ? ES_CONTINUOUS : ES_CONTINUOUS | ES_SYSTEM_REQUIRED);
    m_keepingAwake = !allow;
}
