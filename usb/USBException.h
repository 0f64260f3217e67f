#pragma once

#include "usb/USBResult.h"

#include <cstdint>
#include <exception>
#include <string_view>

namespace Mirlo::USB {

// Thrown by USB operations called on the GUI thread. It has no message of its own: the catcher
// takes the result out and asks GetResultText for the words.
class XUSBException : public std::exception {
public:
    explicit XUSBException(const USBResult& result) : m_result(result) {}

    const USBResult& GetResult() const { return m_result; }

private:
    USBResult m_result;
};

[[noreturn]] inline void ThrowUSBError(USBResultCode code, int32_t systemError = 0,
                                       std::string_view explanation = {})
{
    throw XUSBException({code, systemError, explanation});
}

}  // namespace Mirlo::USB
