#pragma once

#include "protocol/ui/UIBase.h"
#include "update/TimeoutHandler.h"
#include "update/UIFinish.h"

#include <wx/string.h>

#include <array>
#include <cstdint>

namespace Mirlo::Protocol::UI {

// The computer's side of the instrument's display: asks what the display can show, begins and
// ends its use, and puts texts and progress values on it. Each request that expects an answer
// waits for it under the reply time-out; the answer goes to the owner through IUIFinish.
//
// Requests are accepted only while the client is ready. A time-out or a port error while
// waiting leaves it failed for good (the owner then makes a new client); so does a refused
// CReqEnd. A CRpyInfo with a result other than 0 leaves it waiting for CRpyInfo, so it refuses
// every further request too.
//
// The client registers itself on the port when made and unregisters when destroyed; it must be
// destroyed before the port, on the GUI thread.
class CUIProtocol : public Kesta::Protocol::UI::CUIBase, public Port::CTimeoutHandler {
public:
    enum State : uint32_t {
        kReady = 1,
        kWaitingForInfo = 2,
        kWaitingForBegin = 3,
        kWaitingForEnd = 4,
        kFailed = 5,
    };

    // What a request returns.
    enum Result : uint32_t {
        kSent = 0,           // handed to the port; a send that fails there reaches OnError
        kNotReady = 2,       // not in kReady: nothing sent
        kNoDisplayInfo = 3,  // texts and progress only: no display elements known, nothing sent
    };

    static constexpr uint32_t kTxSize = 4096;

    CUIProtocol(Kesta::Port::CPortBase& port, IUIFinish& finish);
    ~CUIProtocol() override;

    // Ask the display what it can show (answered by OnInfoRecevied).
    Result QueryInfo();
    // Begin the computer's use of the display (answered by AfterUIBegin).
    Result Begin();
    // End it (answered by AfterUIEnd).
    Result End();
    // A progress value; no answer is expected.
    Result SendProgress(uint8_t percent);
    // A text line, in the default narrow encoding (empty if it has none) and cut to 33 bytes;
    // no answer is expected.
    Result SendText(const wxString& text);

    State GetState() const { return m_state; }
    uint32_t GetElementCount() const { return m_elementCount; }
    const DisplayElements& GetElements() const { return m_elements; }

    void OnError(const Kesta::Port::PortError& error) override;

    void OnReqProgress(const Kesta::Protocol::UI::CReqProgress& message) override;
    void OnReqText(const Kesta::Protocol::UI::CReqText& message) override;
    void OnQryInfo(const Kesta::Protocol::UI::CQryInfo& message) override;
    void OnReqEnd(const Kesta::Protocol::UI::CReqEnd& message) override;
    void OnReqBegin(const Kesta::Protocol::UI::CReqBegin& message) override;
    void OnRpyInfo(const Kesta::Protocol::UI::CRpyInfo& message) override;
    void OnAckEnd(const Kesta::Protocol::UI::CAckEnd& message) override;
    void OnAckBegin(const Kesta::Protocol::UI::CAckBegin& message) override;

    void OnTimeout() override;

private:
    Result Request(Kesta::Port::CMsgBase& message, State awaiting);
    Result Post(Kesta::Port::CMsgBase& message);
    void Transmit(Kesta::Port::CMsgBase& message);

    std::array<uint8_t, kTxSize> m_txBuffer{};
    IUIFinish& m_finish;
    State m_state = kReady;
    uint32_t m_elementCount = 0;
    DisplayElements m_elements{};
};

}  // namespace Mirlo::Protocol::UI
