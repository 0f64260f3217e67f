#include "tests/usbwin32/WinUsbStandIn.h"

#include <stdexcept>

namespace Mirlo::Test {

namespace {

CWinUsbStandIn* g_current = nullptr;

}  // namespace

CWinUsbStandIn::CWinUsbStandIn(USB::Platform::CSimBus& bus) : m_bus(bus)
{
    if (g_current != nullptr)
        throw std::logic_error("one WinUSB stand-in at a time");
    g_current = this;
}

CWinUsbStandIn::~CWinUsbStandIn()
{
    // Cleared without checking, so any table call made after destruction throws in Current.
    g_current = nullptr;
}

CWinUsbStandIn& CWinUsbStandIn::Current()
{
    if (g_current == nullptr)
        throw std::logic_error("a stand-in table called with no stand-in");
    return *g_current;
}

size_t CWinUsbStandIn::OpenHandles() const
{
    const std::lock_guard guard(m_lock);
    // Driver files sit in a separate map, so both containers are counted.
    return m_handles.size() + m_driverFiles.size();
}

void CWinUsbStandIn::Give(Kind kind, const void* handle)
{
    const std::lock_guard guard(m_lock);
    // Giving a pair that is already out leaves the set unchanged, so it is still counted once.
    m_handles.emplace(kind, handle);
}

bool CWinUsbStandIn::Take(Kind kind, const void* handle)
{
    const std::lock_guard guard(m_lock);
    // True only for a pair that was out; a second Take of the same handle returns false.
    return m_handles.erase({kind, handle}) == 1;
}

bool CWinUsbStandIn::IsOut(Kind kind, const void* handle) const
{
    const std::lock_guard guard(m_lock);
    return m_handles.contains({kind, handle});
}

void CWinUsbStandIn::GiveDriverFile(std::shared_ptr<CStandInDriverFile> file)
{
    const std::lock_guard guard(m_lock);
    // If the handle is already a key, emplace keeps the file already stored and drops this one.
    m_driverFiles.emplace(file->File(), std::move(file));
}

std::shared_ptr<CStandInDriverFile> CWinUsbStandIn::DriverFile(HANDLE handle) const
{
    const std::lock_guard guard(m_lock);
    const auto found = m_driverFiles.find(handle);
    return found != m_driverFiles.end() ? found->second : nullptr;
}

std::shared_ptr<CStandInDriverFile> CWinUsbStandIn::TakeDriverFile(HANDLE handle)
{
    const std::lock_guard guard(m_lock);
    const auto found = m_driverFiles.find(handle);
    if (found == m_driverFiles.end())
        return nullptr;
    // Moved out before the erase, so the caller keeps the file alive after the map lets it go.
    std::shared_ptr<CStandInDriverFile> taken = std::move(found->second);
    m_driverFiles.erase(found);
    return taken;
}

}  // namespace Mirlo::Test
