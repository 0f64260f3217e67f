#pragma once

#include "usb/platform/USBServices.h"

namespace Bench {

// USB services that pass every call on to the simulated bus behind them, each as a CBusCall: what
// the bus allocates for its own bookkeeping while a host thread calls it is charged to the bus.
// The handles and transfers that it hands out do the same.
class CBusCallServices final : public Mirlo::USB::Platform::IUSBServices {
public:
    explicit CBusCallServices(Mirlo::USB::Platform::IUSBServices& bus) : m_bus(bus) {}

    Mirlo::USB::Platform::InterfaceList
    EnumerateInterfaces(std::string_view interfaceClass) override;
    Mirlo::USB::Platform::OpenResult OpenInterface(const std::string& path) override;
    std::unique_ptr<Mirlo::USB::Platform::IMessageWindow>
    CreateMessageWindow(Mirlo::USB::Platform::IMessageSink& sink) override;
    Mirlo::USB::Platform::DriverOpenResult
    OpenDriverDevice(const std::string& path, Mirlo::USB::Platform::DriverAccess access) override;
    Mirlo::USB::Platform::CompletionQueueResult CreateCompletionQueue() override;

private:
    Mirlo::USB::Platform::IUSBServices& m_bus;
};

}  // namespace Bench
