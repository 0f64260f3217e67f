#include "usb/platform/SystemErrorText.h"

#include "usb/platform/SystemTextSentence.h"

#include <windows.h>

#include <memory>
#include <string>
#include <utility>

namespace Mirlo::USB::Platform {

std::string SystemErrorText(int32_t systemError)
{
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(systemError), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
        reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    const std::unique_ptr<wchar_t, decltype(&LocalFree)> owned(text, &LocalFree);
    if (length == 0)
        return "Unknown error " + std::to_string(systemError);

    // In the user's own code page, as the rest of the program's narrow texts are.
    const int size = WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(length), nullptr, 0,
                                         nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(length), narrow.data(), size, nullptr,
                        nullptr);
    // FormatMessageW ends its texts with a line break, and breaks long ones into lines.
    return AsSentence(std::move(narrow));
}

}  // namespace Mirlo::USB::Platform
