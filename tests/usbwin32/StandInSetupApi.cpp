// The stand-in's SetupAPI device-interface functions and device files: the present interfaces of
// a class are the simulated bus's, listed when the set is made; a file of an interface path is the
// bus's interface opened exclusively, for WinUSB when the path is of the instrument's class and for
// the older drivers' requests and file transfers otherwise.
#include "tests/usbwin32/StandInErrors.h"
#include "tests/usbwin32/StandInFile.h"
#include "tests/usbwin32/WinUsbStandIn.h"

#include "sim/bus/SimBus.h"
#include "system/windows/Utf8.h"
#include "usb/ids/DeviceIds.h"

#include <objbase.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cwchar>
#include <string>
#include <vector>

namespace Mirlo::Test {

namespace {

using namespace StandIn;
using Kind = CWinUsbStandIn::Kind;
using Lumaro::Windows::FromUtf8;
using Lumaro::Windows::ToUtf8;

// One member of a set: an interface's path, or why its detail cannot be read.
struct Member {
    // Empty when error is set; members with a path come first, then one per interface the bus
    // skipped, each in the order the bus gave them.
    std::wstring path;
    DWORD error = ERROR_SUCCESS;
};

struct DeviceInfoSet {
    GUID interfaceClass;
    std::vector<Member> members;
};

// Braced text form of the GUID, by which the bus names classes; 39 wide characters are the 38 of
// the braced form plus the terminator.
std::string ClassText(const GUID& interfaceClass)
{
    wchar_t text[39] = {};
    StringFromGUID2(interfaceClass, text, 39);
    return ToUtf8(text);
}

DeviceInfoSet* SetOf(HDEVINFO handle)
{
    return CWinUsbStandIn::Current().IsOut(Kind::DeviceInfoSet, handle)
               ? static_cast<DeviceInfoSet*>(handle)
               : nullptr;
}

HDEVINFO WINAPI GetClassDevs(const GUID* interfaceClass, PCWSTR enumerator, HWND, DWORD flags)
{
    // The interfaces present, of one class, as the back-end asks for them.
    constexpr DWORD kPresentInterfaces = DIGCF_PRESENT | DIGCF_DEVICEINTERFACE;
    // Only the call the back-end makes is answered; any other class pointer, enumerator or flags
    // is refused with ERROR_INVALID_FLAGS.
    if (interfaceClass == nullptr || enumerator != nullptr || flags != kPresentInterfaces) {
        SetLastError(ERROR_INVALID_FLAGS);
        return INVALID_HANDLE_VALUE;
    }
    const USB::Platform::InterfaceList present =
        CWinUsbStandIn::Current().Bus().EnumerateInterfaces(ClassText(*interfaceClass));
    // A class the bus cannot list fails the call as a whole: no set is made and nothing is given
    // out.
    if (present.classError != 0) {
        SetLastError(WindowsError(present.classError, Moment::Call));
        return INVALID_HANDLE_VALUE;
    }
    auto* set = new DeviceInfoSet{*interfaceClass, {}};
    for (const std::string& path : present.paths)
        set->members.push_back({FromUtf8(path)});
    for (const int32_t skipped : present.skippedErrors)
        set->members.push_back({{}, WindowsError(skipped, Moment::Call)});
    CWinUsbStandIn::Current().Give(Kind::DeviceInfoSet, set);
    return set;
}

BOOL WINAPI EnumDeviceInterfaces(HDEVINFO handle, PSP_DEVINFO_DATA device,
                                 const GUID* interfaceClass, DWORD index,
                                 PSP_DEVICE_INTERFACE_DATA data)
{
    const DeviceInfoSet* set = SetOf(handle);
    if (set == nullptr)
        return Fail(ERROR_INVALID_HANDLE);
    if (device != nullptr || interfaceClass == nullptr || data == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    if (data->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA))
        return Fail(ERROR_INVALID_USER_BUFFER);
    // A class other than the set's ends enumeration at once, as does an index past the last
    // member: with three members, index 0 is the first and index 3 is ERROR_NO_MORE_ITEMS.
    if (*interfaceClass != set->interfaceClass || index >= set->members.size())
        return Fail(ERROR_NO_MORE_ITEMS);
    data->InterfaceClassGuid = set->interfaceClass;
    data->Flags = SPINT_ACTIVE;
    data->Reserved = index + 1;  // which member the detail is asked for
    return TRUE;
}

BOOL WINAPI GetDeviceInterfaceDetail(HDEVINFO handle, PSP_DEVICE_INTERFACE_DATA data,
                                     PSP_DEVICE_INTERFACE_DETAIL_DATA_W detail, DWORD size,
                                     PDWORD required, PSP_DEVINFO_DATA)
{
    const DeviceInfoSet* set = SetOf(handle);
    if (set == nullptr)
        return Fail(ERROR_INVALID_HANDLE);
    // Reserved holds index + 1 from EnumDeviceInterfaces, so 0 marks data that did not come from
    // it; for index 2, Reserved is 3 and member 2 is read.
    if (data == nullptr || data->Reserved == 0 || data->Reserved > set->members.size())
        return Fail(ERROR_INVALID_PARAMETER);
    const Member& member = set->members[data->Reserved - 1];
    // A member made from a skipped interface fails only here, with its own error, so enumerating
    // it still succeeds.
    if (member.error != ERROR_SUCCESS)
        return Fail(member.error);

    // The header up to DevicePath plus the path and its terminator: a 30-character path needs 4 +
    // 31 × 2 = 66 bytes.
    const auto needed = static_cast<DWORD>(offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath) +
                                           (member.path.size() + 1) * sizeof(wchar_t));
    if (required != nullptr)
        *required = needed;
    // A first call with no buffer and size 0 gets ERROR_INSUFFICIENT_BUFFER with the size already
    // stored; no buffer with a nonzero size is a caller's error.
    if (detail == nullptr)
        return Fail(size == 0 ? ERROR_INSUFFICIENT_BUFFER : ERROR_INVALID_USER_BUFFER);
    if (detail->cbSize != sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W))
        return Fail(ERROR_INVALID_USER_BUFFER);
    if (size < needed)
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    // Copies the terminator as well, which the size check above already counted.
    std::wmemcpy(detail->DevicePath, member.path.c_str(), member.path.size() + 1);
    return TRUE;
}

BOOL WINAPI DestroyDeviceInfoList(HDEVINFO handle)
{
    // Taking the handle back first means a second destroy of the same handle fails instead of
    // deleting the set twice.
    if (!CWinUsbStandIn::Current().Take(Kind::DeviceInfoSet, handle))
        return Fail(ERROR_INVALID_HANDLE);
    delete static_cast<DeviceInfoSet*>(handle);
    return TRUE;
}

// A device interface's path ends with its class, as the system's paths do.
bool IsOfClass(const std::string& path, std::string_view interfaceClass)
{
    // Compares only the path's tail with the class, ignoring case; a path shorter than the class
    // never matches.
    return path.size() >= interfaceClass.size() &&
           std::ranges::equal(path.substr(path.size() - interfaceClass.size()), interfaceClass,
                              [](char a, char b) { return std::tolower(a) == std::tolower(b); });
}

HANDLE OpenDriverFile(const std::string& path, DWORD access, DWORD flags)
{
    // Any GENERIC_WRITE asks for read and write; otherwise the driver device is opened read-only.
    const auto asked = (access & GENERIC_WRITE) != 0 ? USB::Platform::DriverAccess::ReadWrite
                                                     : USB::Platform::DriverAccess::ReadOnly;
    USB::Platform::DriverOpenResult opened =
        CWinUsbStandIn::Current().Bus().OpenDriverDevice(path, asked);
    switch (opened.status) {
    case USB::Platform::DriverOpenStatus::Opened: break;
    // A driver device held elsewhere reads as ERROR_ACCESS_DENIED, as for a WinUSB interface.
    case USB::Platform::DriverOpenStatus::Busy:
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    default:
        SetLastError(WindowsError(opened.systemError, Moment::Call));
        return INVALID_HANDLE_VALUE;
    }
    std::shared_ptr<CStandInDriverFile> file =
        CStandInDriverFile::Open(std::move(opened.handle), flags);
    if (!file)
        return INVALID_HANDLE_VALUE;
    const HANDLE handle = file->File();
    CWinUsbStandIn::Current().GiveDriverFile(std::move(file));
    return handle;
}

HANDLE WINAPI OpenDeviceFile(LPCWSTR path, DWORD access, DWORD, LPSECURITY_ATTRIBUTES,
                             DWORD disposition, DWORD flags, HANDLE)
{
    // Only opening an existing device, for reading, writing or both, is accepted.
    if (disposition != OPEN_EXISTING || (access & (GENERIC_READ | GENERIC_WRITE)) == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    // A path not ending with the instrument's class is opened as an older driver's device.
    if (!IsOfClass(ToUtf8(path), USB::Ids::kWinUsbInterfaceClass))
        return OpenDriverFile(ToUtf8(path), access, flags);
    USB::Platform::OpenResult opened = CWinUsbStandIn::Current().Bus().OpenInterface(ToUtf8(path));
    switch (opened.status) {
    case USB::Platform::OpenStatus::Opened: break;
    // Another handle on the device: the driver lets one at a time in.
    case USB::Platform::OpenStatus::Busy:
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    default:
        SetLastError(WindowsError(opened.systemError, Moment::Call));
        return INVALID_HANDLE_VALUE;
    }
    // The overlapped flag is kept because Initialize takes no file opened without it.
    auto* file = new DeviceFile{std::move(opened.handle), (flags & FILE_FLAG_OVERLAPPED) != 0};
    CWinUsbStandIn::Current().Give(Kind::File, file);
    return file;
}

BOOL WINAPI CloseFile(HANDLE handle)
{
    // Driver files are looked up first; a handle that is neither a driver file nor a device file
    // given out fails.
    if (CWinUsbStandIn::Current().TakeDriverFile(handle))
        return TRUE;
    if (!CWinUsbStandIn::Current().Take(Kind::File, handle))
        return Fail(ERROR_INVALID_HANDLE);
    delete static_cast<DeviceFile*>(handle);
    return TRUE;
}

BOOL WINAPI DriverIoControl(HANDLE handle, DWORD code, LPVOID in, DWORD inSize, LPVOID out,
                            DWORD outSize, LPDWORD bytes, LPOVERLAPPED)
{
    // The simulated driver answers at once, so no request is ever left pending.
    const std::shared_ptr<CStandInDriverFile> file = CWinUsbStandIn::Current().DriverFile(handle);
    if (!file)
        return Fail(ERROR_INVALID_HANDLE);
    return file->IoControl(code, in, inSize, out, outSize, bytes);
}

BOOL WINAPI CancelFile(HANDLE handle)
{
    // A driver whose queued read has no cancel routine keeps it in flight: the cancel succeeds and
    // ends nothing.
    if (CWinUsbStandIn::Current().IgnoresCancels() && CWinUsbStandIn::Current().DriverFile(handle))
        return TRUE;
    // Anything else goes to the system's own CancelIo on the handle.
    return CancelIo(handle);
}

}  // namespace

const USB::Platform::DeviceInterfaceFunctions& CWinUsbStandIn::SetupApi()
{
    // Built once, in the member order of DeviceInterfaceFunctions, and shared by every caller.
    static const USB::Platform::DeviceInterfaceFunctions functions = {
        GetClassDevs,          EnumDeviceInterfaces, GetDeviceInterfaceDetail,
        DestroyDeviceInfoList, OpenDeviceFile,       CloseFile,
        DriverIoControl,       CancelFile,
    };
    return functions;
}

}  // namespace Mirlo::Test
