#pragma once

#include "usb/instrumentport/InstrumentPort.h"

#include <wx/event.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Mirlo::Test {

// One frame that a protocol handed to the port.
struct SentFrame {
    std::vector<uint8_t> bytes;
    uint32_t protocolId = 0;                             // the sender's id at the time of the send
    const Kesta::Port::CProtocolBase* sender = nullptr;  // identity only: it may be gone by now
    bool sync = false;                                   // through SendSync rather than Send
};

// An instrument port for protocol-client tests, without USB. It frames like the USB port,
// records every frame sent, and brings the instrument's side - received frames, the device
// opening and closing, port errors, send completions - through the toolkit's event queue, as the
// USB port does: nothing reaches a protocol until the test pumps the event loop (EventLoop.h).
// Like the USB port it must outlive every protocol registered on it.
class CTestInstrumentPort final : public Port::CInstrumentPort {
public:
    // A Lumaro that accepts frames of up to 49,152 bytes.
    static USB::CUSBDeviceInfo SampleDevice();

    explicit CTestInstrumentPort(USB::CUSBDeviceInfo device = SampleDevice());
    // Tells the protocols still registered that the port closes.
    ~CTestInstrumentPort() override;

    // Registered on an open port, a protocol hears OnPortOpen at once.
    uint32_t RegisterProtocol(Kesta::Port::CProtocolBase* protocol) override;
    uint32_t SendSync(Kesta::Port::CProtocolBase* protocol, Kesta::CBitStreamO& stream) override;
    // The completion comes back later, through the queue, as OnSent of a still registered sender.
    uint32_t Send(Kesta::Port::CProtocolBase* protocol, Kesta::CBitStreamO& stream) override;
    // The open device's limit; 0 before any device opened; the last device's after it closed.
    uint32_t GetMaxMessageSize() const override { return m_maxMessageSize; }
    std::string GetPortErrorText(const Kesta::Port::PortError& error) const override;

    bool IsOpen() const override { return m_open; }
    USB::CUSBDeviceInfo GetDeviceInfo() const override;
    void Close() override;
    // No transport of its own limits it: any frame, unless the test set a limit.
    uint32_t GetLargestFrame() const override { return m_largestFrame; }

    // --- the test's side ---

    // The device's record: what GetDeviceInfo returns while the port is open, and whose max
    // message size DeliverOpen takes.
    void SetDevice(const USB::CUSBDeviceInfo& device) { m_device = device; }
    // While set, every send fails as a broken transfer does on the USB port: the protocols hear
    // OnError with this error at once, nothing is recorded, Send returns kSendFailure and
    // SendSync 1.
    void SetSendFailure(std::optional<Kesta::Port::PortError> failure) { m_sendFailure = failure; }
    // Called for every frame sent, after it was recorded: where a simulated instrument listens.
    void SetSendHook(std::function<void(const SentFrame&)> hook) { m_sendHook = std::move(hook); }
    // What GetLargestFrame answers, as a transport's write buffer would limit it. A longer frame
    // is refused, as the USB port refuses it: nothing is recorded, the protocols hear OnError
    // (here with "Send failed"), Send returns kSendFailure and SendSync 1.
    void SetLargestFrame(uint32_t bytes) { m_largestFrame = bytes; }

    // Queued; delivered when the event loop runs.
    // A received frame: decoded and dispatched by OnFrame; a frame that fails its checks reaches
    // every protocol as OnError with the port code (detail 0), as on the USB port.
    void DeliverFrame(std::vector<uint8_t> frame);
    // The device (SetDevice) opens: its max message size becomes the port's, then NotifyOpen.
    void DeliverOpen();
    // The device goes away: NotifyClose.
    void DeliverClose();
    // A transfer failed: NotifyError.
    void DeliverError(Kesta::Port::PortError error);

    const std::vector<SentFrame>& GetSentFrames() const { return m_sent; }
    void ClearSentFrames() { m_sent.clear(); }

private:
    bool Transmit(Kesta::Port::CProtocolBase* protocol, const Kesta::CBitStreamO& stream,
                  bool sync);

    wxEvtHandler m_queue;  // carries the deliveries; dropping it drops what is still queued
    USB::CUSBDeviceInfo m_device;
    bool m_open = false;
    uint32_t m_maxMessageSize = 0;
    uint32_t m_largestFrame = UINT32_MAX;
    uint32_t m_nextSequence = 1;
    std::optional<Kesta::Port::PortError> m_sendFailure;
    std::function<void(const SentFrame&)> m_sendHook;
    std::vector<SentFrame> m_sent;
};

}  // namespace Mirlo::Test
