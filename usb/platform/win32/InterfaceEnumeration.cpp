#include "usb/platform/win32/InterfaceEnumeration.h"

#include "system/windows/Utf8.h"
#include "usb/platform/win32/LastError.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace Mirlo::USB::Platform::Win32Detail {

namespace {

struct PathOrError {
    std::string path;
    int32_t error = 0;
};

// The interface's path. The detail record has a size of its own, so the system says how large a
// buffer it needs; the buffer grows to that and the same interface is asked again. The buffer is
// kept for the next interface.
PathOrError ReadPath(const DeviceInterfaceFunctions& setupApi, HDEVINFO set,
                     SP_DEVICE_INTERFACE_DATA& entry, std::vector<std::byte>& buffer)
{
    for (;;) {
        auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(buffer.data());
        const auto size = static_cast<DWORD>(buffer.size());
        if (size > 0) {
            std::ranges::fill(buffer, std::byte{0});
            // The size of the record's fixed part, which the system checks.
            detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
        }
        DWORD required = 0;
        if (setupApi.getDeviceInterfaceDetail(set, &entry, size > 0 ? detail : nullptr, size,
                                              &required, nullptr))
            return {Lumaro::Windows::ToUtf8(detail->DevicePath)};
        const int32_t error = LastError();
        if (error != ERROR_INSUFFICIENT_BUFFER || required <= size)
            return {{}, error};
        buffer.assign(required, std::byte{0});
    }
}

}  // namespace

InterfaceList ListPresentInterfaces(const DeviceInterfaceFunctions& setupApi,
                                    const GUID& interfaceClass)
{
    InterfaceList list;
    const HDEVINFO set = setupApi.getClassDevs(&interfaceClass, nullptr, nullptr,
                                               DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (set == INVALID_HANDLE_VALUE) {
        list.classError = LastError();
        return list;
    }
    std::vector<std::byte> buffer;
    SP_DEVICE_INTERFACE_DATA entry{};
    entry.cbSize = sizeof entry;
    for (DWORD member = 0;
         setupApi.enumDeviceInterfaces(set, nullptr, &interfaceClass, member, &entry); ++member) {
        PathOrError read = ReadPath(setupApi, set, entry, buffer);
        if (read.error != 0)
            list.skippedErrors.push_back(read.error);
        else
            list.paths.push_back(std::move(read.path));
    }
    setupApi.destroyDeviceInfoList(set);
    return list;
}

}  // namespace Mirlo::USB::Platform::Win32Detail
