/*
 * Keeps the known device interfaces as path and class pairs in arrival order. Lookups by path scan
 * linearly for the first match, and accessors by index ignore indices beyond the list.
 */
#include "usb/USBDeviceDriverList.h"

#include <algorithm>

namespace Mirlo::USB {

void CUSBDeviceDriverList::Add(const std::string& path)
{
    // Duplicates are not rejected, so a path added twice needs two Removes to go.
    m_entries.push_back({path, {}});
}

uint16_t CUSBDeviceDriverList::IndexOf(const std::string& path) const
{
    const auto found = std::ranges::find(m_entries, path, &USBDeviceEntry::devicePath);
    // The position is the iterator's distance from the start, e.g. the third entry gives 2.
    return found != m_entries.end() ? static_cast<uint16_t>(found - m_entries.begin()) : 0;
}

bool CUSBDeviceDriverList::Contains(const std::string& path) const
{
    return std::ranges::find(m_entries, path, &USBDeviceEntry::devicePath) != m_entries.end();
}

void CUSBDeviceDriverList::Remove(const std::string& path)
{
    const auto found = std::ranges::find(m_entries, path, &USBDeviceEntry::devicePath);
    if (found != m_entries.end())
        m_entries.erase(found);
}

void CUSBDeviceDriverList::SetGuid(uint16_t index, const std::string& guid)
{
    // Ignored past the end, so SetGuid(Count() - 1, ...) right after Add names the new entry.
    if (index < m_entries.size())
        m_entries[index].interfaceGuid = guid;
}

std::string CUSBDeviceDriverList::GetGuid(uint16_t index) const
{
    return index < m_entries.size() ? m_entries[index].interfaceGuid : std::string();
}

std::string CUSBDeviceDriverList::GetPath(uint16_t index) const
{
    return index < m_entries.size() ? m_entries[index].devicePath : std::string();
}

}  // namespace Mirlo::USB
