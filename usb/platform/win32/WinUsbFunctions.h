#pragma once

#include <windows.h>

#include <winusb.h>

#include <cstdint>

namespace Mirlo::USB::Platform {

// The WinUSB functions that the back-end calls. The product loads winusb.dll's own at run time
// (SystemWinUsb), as portable USB libraries do, so that a system without WinUSB still runs the
// program; a test puts a stand-in of its own in their place.
struct WinUsbFunctions {
    decltype(&WinUsb_Initialize) initialize;
    decltype(&WinUsb_Free) free;
    decltype(&WinUsb_QueryInterfaceSettings) queryInterfaceSettings;
    decltype(&WinUsb_QueryPipe) queryPipe;
    decltype(&WinUsb_SetPipePolicy) setPipePolicy;
    decltype(&WinUsb_ReadPipe) readPipe;
    decltype(&WinUsb_WritePipe) writePipe;
    decltype(&WinUsb_GetOverlappedResult) getOverlappedResult;
    decltype(&WinUsb_AbortPipe) abortPipe;
    decltype(&WinUsb_GetDescriptor) getDescriptor;
    decltype(&WinUsb_ControlTransfer) controlTransfer;
};

// The functions, or why there are none: then the table is empty and the error is the loader's.
struct WinUsbLibrary {
    WinUsbFunctions functions{};
    int32_t loadError = 0;
};

// winusb.dll's functions, loaded from the system folder when first asked for; the library stays
// loaded for the rest of the program.
const WinUsbLibrary& SystemWinUsb();

// The functions of a library of that name in the system folder.
WinUsbLibrary LoadWinUsb(const wchar_t* libraryName);

}  // namespace Mirlo::USB::Platform
