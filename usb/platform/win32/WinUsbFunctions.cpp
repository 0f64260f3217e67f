#include "usb/platform/win32/WinUsbFunctions.h"

namespace Mirlo::USB::Platform {

namespace {

// A function of the library as the type its table entry has; false when it has none.
template <typename Function>
bool Find(HMODULE library, const char* name, Function& function)
{
    const FARPROC found = GetProcAddress(library, name);
    // The system hands every function out as one generic pointer type.
    function = reinterpret_cast<Function>(reinterpret_cast<void*>(found));
    return found != nullptr;
}

}  // namespace

WinUsbLibrary LoadWinUsb(const wchar_t* libraryName)
{
    // Only from the system folder: a library of that name beside the program is not WinUSB.
    const HMODULE library = LoadLibraryExW(libraryName, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (library == nullptr)
        return {{}, static_cast<int32_t>(GetLastError())};

    WinUsbFunctions functions{};
    const bool complete =
        Find(library, "WinUsb_Initialize", functions.initialize) &&
        Find(library, "WinUsb_Free", functions.free) &&
        Find(library, "WinUsb_QueryInterfaceSettings", functions.queryInterfaceSettings) &&
        Find(library, "WinUsb_QueryPipe", functions.queryPipe) &&
        Find(library, "WinUsb_SetPipePolicy", functions.setPipePolicy) &&
        Find(library, "WinUsb_ReadPipe", functions.readPipe) &&
        Find(library, "WinUsb_WritePipe", functions.writePipe) &&
        Find(library, "WinUsb_GetOverlappedResult", functions.getOverlappedResult) &&
        Find(library, "WinUsb_AbortPipe", functions.abortPipe) &&
        Find(library, "WinUsb_GetDescriptor", functions.getDescriptor) &&
        Find(library, "WinUsb_ControlTransfer", functions.controlTransfer);
    if (!complete) {
        const auto error = static_cast<int32_t>(GetLastError());
        FreeLibrary(library);
        return {{}, error};
    }
    return {functions, 0};
}

const WinUsbLibrary& SystemWinUsb()
{
    static const WinUsbLibrary winusb = LoadWinUsb(L"winusb.dll");
    return winusb;
}

}  // namespace Mirlo::USB::Platform
