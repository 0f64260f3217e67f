#pragma once

#include "usb/EventHandlerEx.h"
#include "usb/USBDeviceFilter.h"
#include "usb/USBResult.h"
#include "usb/instrumentport/InstrumentPort.h"

#include <wx/timer.h>

#include <cstdint>
#include <memory>
#include <string>

namespace Mirlo::USB {
class CEvent;
class CFactory;
class CIOEvent;
class CResultEvent;
class CStreamDuplex;
}  // namespace Mirlo::USB

namespace Mirlo::Port {

class CPortUSBEvent;

// The instrument's port on USB: frames go out as single bulk transfers through the port's duplex
// stream and come in from its events, one transfer one frame. It tells its protocols when the
// device opens, closes or fails, keeps trying while another application holds the device, and
// reports to its target (the window) with port events.
//
// Everything runs on the GUI thread. The port is a listener of the factory's device events from
// construction to destruction and must be destroyed before the factory; its protocols must be
// destroyed before it.
class CPortUSB : public CEventHandlerEx, public CInstrumentPort {
public:
    static constexpr int kRetryTimerId = 22222;
    // How long a device held by another application is given before the port tries again.
    static constexpr int kRetryDelayMs = 500;

    // noWait: use only a device present now; never wait for one, never retry.
    CPortUSB(USB::CFactory& factory, const USB::USBDeviceFilter& filter, wxEvtHandler* target,
             bool noWait);
    // Tells the protocols that the port closes, then closes the device.
    ~CPortUSB() override;

    using CEventHandlerEx::Send;

    // Registered on an open port, a protocol hears OnPortOpen at once (unless noWait).
    uint32_t RegisterProtocol(Kesta::Port::CProtocolBase* protocol) override;
    // 0, or 1 when the write failed (the failure is reported as a port error).
    uint32_t SendSync(Kesta::Port::CProtocolBase* protocol, Kesta::CBitStreamO& stream) override;
    // The write's sequence number, or kSendFailure (the failure is reported as a port error). The
    // sender hears OnSent when the write completes, if it is still registered by then.
    uint32_t Send(Kesta::Port::CProtocolBase* protocol, Kesta::CBitStreamO& stream) override;
    // The open device's limit; 0 before any device opened; the last device's after it closed.
    uint32_t GetMaxMessageSize() const override { return m_maxMessageSize; }
    std::string GetPortErrorText(const Kesta::Port::PortError& error) const override;

    bool IsOpen() const override;
    USB::CUSBDeviceInfo GetDeviceInfo() const override;
    void Close() override;
    // The device slot's write buffer, into which every write is copied.
    uint32_t GetLargestFrame() const override;

private:
    void OnDeviceEvent(USB::CEvent& event);
    void OnDeviceBusy(USB::CEvent& event);
    void OnStreamData(USB::CIOEvent& event);
    void OnStreamWritten(USB::CIOEvent& event);
    void OnStreamInterrupt(USB::CIOEvent& event);
    void OnStreamError(USB::CResultEvent& event);
    void OnStreamOpened(USB::CEvent& event);
    void OnStreamClosed(USB::CEvent& event);
    void OnRetryTimer(wxTimerEvent& event);

    // Whether the event comes from the stream the port holds now; a replaced stream's late news
    // concerns a device the port has let go.
    bool IsFromStream(const USB::CEvent& event) const;
    // Whether the stream's transfer succeeded; a failure is reported to protocols and window.
    bool CheckTransfer(const USB::CResultEvent& event);
    void RetryOpen();
    // Replaces the stream by a new one from the factory (none, with noWait and no device).
    void RecreateStream();
    void TakeMaxMessageSize();
    void ReportUSBError(const USB::USBResult& result);
    // Queues the event for the window, with the port as its object.
    void Announce(CPortUSBEvent&& event);
    void AnnounceAccessDenied();

    USB::CFactory& m_factory;
    std::unique_ptr<USB::CStreamDuplex> m_stream;
    const USB::USBDeviceFilter m_filter;
    uint32_t m_maxMessageSize = 0;
    const bool m_noWait;
    wxTimer m_retryTimer;
    int m_accessDeniedSlot = -1;
};

}  // namespace Mirlo::Port
