/*
 * Fakes a single device for the query. Only the interface class kWinUsbInterfaceClass lists its
 * one path, kPath, and opening that path gives a CAnsweringHandle. Both the handle's descriptor
 * reads and its control transfers are passed to the device's Answer callable. Pipe and transfer
 * calls fail or return nothing, and no message window is made.
 */
#include "fuzz/AnsweringDevice.h"

#include "usb/ids/DeviceIds.h"
#include "usb/platform/MessageWindow.h"

namespace Fuzz {

namespace {

using namespace Mirlo::USB::Platform;

// Any error number: nothing here is to be used but the control transfers.
constexpr int32_t kUnsupported = 1;

// Device-to-host, standard, device recipient: the request type of the standard GET_DESCRIPTOR
// request, whose request number is 6.
constexpr uint8_t kStandardDeviceIn = 0x80;
constexpr uint8_t kGetDescriptor = 6;

class CAnsweringHandle final : public IInterfaceHandle {
public:
    explicit CAnsweringHandle(const CAnsweringDevice::Answer& answer) : m_answer(answer) {}

    PipeQuery QueryPipes() override { return {}; }
    int32_t SetShortPacketTerminate(uint8_t, bool) override { return kUnsupported; }
    int32_t SetTransferTimeLimit(uint8_t, std::chrono::milliseconds) override
    {
        return kUnsupported;
    }
    std::unique_ptr<ITransfer> CreateTransfer(CEventObject&) override { return nullptr; }
    TransferResult WritePipe(uint8_t, std::span<const uint8_t>) override
    {
        return {0, kUnsupported};
    }
    // Reports success; with no pipes there is nothing to abort.
    int32_t AbortPipe(uint8_t) override { return 0; }

    TransferResult GetDescriptor(uint8_t type, uint8_t index, uint16_t language,
                                 std::span<uint8_t> buffer) override
    {
        // The descriptor read becomes its setup packet: type 3 and index 2 give value 0x0302, the
        // language goes in index and the buffer's size in length, so Answer sees it like any other
        // control transfer.
        const SetupPacket setup{kStandardDeviceIn, kGetDescriptor,
                                static_cast<uint16_t>(type << 8 | index), language,
                                static_cast<uint16_t>(buffer.size())};
        return m_answer(setup, buffer);
    }

    TransferResult ControlTransfer(const SetupPacket& setup, std::span<uint8_t> data) override
    {
        return m_answer(setup, data);
    }

private:
    // A reference: the device must outlive every handle it opens.
    const CAnsweringDevice::Answer& m_answer;
};

}  // namespace

InterfaceList CAnsweringDevice::EnumerateInterfaces(std::string_view interfaceClass)
{
    InterfaceList list;
    if (interfaceClass == Mirlo::USB::Ids::kWinUsbInterfaceClass)
        list.paths.emplace_back(kPath);
    return list;
}

OpenResult CAnsweringDevice::OpenInterface(const std::string& path)
{
    // Any other path fails to open.
    if (path != kPath)
        return {OpenStatus::Failed, kUnsupported};
    return {OpenStatus::Opened, 0, {}, std::make_unique<CAnsweringHandle>(m_answer)};
}

std::unique_ptr<IMessageWindow> CAnsweringDevice::CreateMessageWindow(IMessageSink&)
{
    return nullptr;
}

}  // namespace Fuzz
