#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Mirlo::USB {

// One device interface: its path, and the class (GUID text) under which it was found.
struct USBDeviceEntry {
    std::string devicePath;
    std::string interfaceGuid;

    bool operator==(const USBDeviceEntry&) const = default;
};

// The interfaces the manager has seen arrive and not yet seen leave, in the order they came.
// Paths compare exactly (case-sensitive).
class CUSBDeviceDriverList {
public:
    virtual ~CUSBDeviceDriverList() = default;

    // Appends the path with an empty class.
    void Add(const std::string& path);
    // The first entry with that path; 0 also when there is none, so ask Contains first where
    // that matters.
    uint16_t IndexOf(const std::string& path) const;
    bool Contains(const std::string& path) const;
    // Removes the first entry with that path, if any.
    void Remove(const std::string& path);

    uint16_t Count() const { return static_cast<uint16_t>(m_entries.size()); }
    // An index beyond the list gives an empty text and sets nothing.
    void SetGuid(uint16_t index, const std::string& guid);
    std::string GetGuid(uint16_t index) const;
    std::string GetPath(uint16_t index) const;

private:
    std::vector<USBDeviceEntry> m_entries;
};

}  // namespace Mirlo::USB
