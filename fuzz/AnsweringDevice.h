#pragma once

#include "usb/platform/USBServices.h"

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace Fuzz {

// The USB services of a computer with one device on it, whose control transfers (descriptor
// reads among them) are all answered by one function: the device as the query sees it, without
// a bus. It has no pipes and takes no data.
class CAnsweringDevice final : public Mirlo::USB::Platform::IUSBServices {
public:
    using Answer = std::function<Mirlo::USB::Platform::TransferResult(
        const Mirlo::USB::Platform::SetupPacket& setup, std::span<uint8_t> data)>;

    static constexpr std::string_view kPath = "answering-device";

    explicit CAnsweringDevice(Answer answer) : m_answer(std::move(answer)) {}

    // The device, under the instrument's interface class.
    Mirlo::USB::Platform::InterfaceList
    EnumerateInterfaces(std::string_view interfaceClass) override;
    Mirlo::USB::Platform::OpenResult OpenInterface(const std::string& path) override;
    std::unique_ptr<Mirlo::USB::Platform::IMessageWindow>
    CreateMessageWindow(Mirlo::USB::Platform::IMessageSink& sink) override;

private:
    Answer m_answer;
};

}  // namespace Fuzz
