#pragma once

#include "protocol/it/ITBase.h"
#include "update/ITFinish.h"
#include "update/Progress.h"
#include "update/TimeoutHandler.h"
#include "update/UIFinish.h"
#include "update/UIProtocol.h"
#include "update/UpdateJournal.h"

#include <wx/timer.h>

#include <cstdint>
#include <memory>
#include <vector>

// Moves the operating-system image into an instrument that runs its update firmware: asks the
// memory layout, checks that the image fits, erases the sectors it needs one by one, sends the
// image in acknowledged blocks with a running byte sum and closes the transfer with that sum.
// Progress and texts go to the window through IProgress and, when the instrument offers its
// display, to the instrument's display through a UI client.
//
// One block is in flight at a time, and every wait - for the instrument or for its display -
// ends within the reply time-out. The display is optional: one that leaves a request unanswered
// is left out, and the transfer goes on without it. Every failure ends in kFailed with a message
// and nothing is retried. The client reports the end of the transfer through IITFinish once: with
// true when the transfer succeeded, with false when it failed for any reason but one that its
// creator hears itself from the port (a port error broadcast to all protocols, or the port
// closing).
//
// The creator registers the client on the port; it unregisters itself when destroyed, and must
// be destroyed before the port, never from inside one of its own IITFinish calls.
class CITProtocol : public Kesta::Protocol::IT::CITBase,
                    public Mirlo::Protocol::UI::IUIFinish,
                    public Mirlo::Port::CTimeoutHandler {
public:
    // The numbers appear in the "State seems broken" messages; 10 and 13 are unused.
    enum State : uint32_t {
        kNotStarted = 0,
        kSucceeded = 1,
        kFailed = 2,
        kStartingDisplay = 3,     // the display is asked what it shows, then begun
        kBlockProgressShown = 4,  // display progress sent; the next block follows
        kErasingTextShown = 5,    // display text "Erasing..." sent
        kFirstEraseProgress = 6,  // display progress 0 sent; the first erase follows
        kEraseProgressShown = 7,  // display progress sent; the next erase follows
        kReceivingTextShown = 8,  // display text "Receiving..." sent; the transfer begin follows
        kAwaitingInfo = 9,
        kAwaitingErase = 11,
        kAwaitingXfrBegin = 12,
        kAwaitingXfrData = 14,
        kAwaitingXfrEnd = 15,
    };

    // The most data bytes one CReqXfrData carries.
    static constexpr uint32_t kMaxBlockSize = 65536;
    // How long the instrument gets to settle after its last sector was erased.
    static constexpr int kSettleAfterEraseMs = 50;

    // The largest frame that the client sends on that port: a CReqXfrData of kMaxBlockSize bytes.
    static uint32_t LargestFrameSize(const Kesta::Port::CPortBase& port);
    // What a CReqXfrData frame adds to its data bytes on that port.
    static uint32_t DataFrameOverhead(const Kesta::Port::CPortBase& port);

    // txBuffer (txSize bytes, not owned) is where every request is encoded; the largest data
    // block is what a CReqXfrData frame in it can carry. itVersion is the IT version that the
    // instrument reported; useDisplay says that it offers the display protocol, version 1.
    CITProtocol(Kesta::Port::CPortBase& port, IITFinish& finish, IProgress& progress,
                uint8_t* txBuffer, uint32_t txSize, bool useDisplay, uint32_t itVersion);
    ~CITProtocol() override;

    CITProtocol(const CITProtocol&) = delete;
    CITProtocol& operator=(const CITProtocol&) = delete;

    // Starts the transfer of size bytes at data, which must outlive the client. Returns false,
    // having failed the transfer with a message, when the transmit buffer cannot carry any data.
    bool StartImage(const uint8_t* data, uint32_t size);
    // Where the instrument's result codes of refused requests are noted; none: not noted.
    void SetJournal(IUpdateJournal* journal) { m_journal = journal; }

    State GetState() const { return m_state; }
    uint32_t GetBlockSize() const { return m_blockSize; }
    // Runs while the instrument settles after its last erase; a test fires it to end the
    // settling at once.
    wxTimer& GetSettleTimer() { return m_settleTimer; }
    bool Succeeded() const { return m_success; }

    void Dispatch(Kesta::CBitStreamI& stream, const Kesta::Port::MsgHeader& header) override;
    void OnPortClose() override;
    void OnError(const Kesta::Port::PortError& error) override;

    // Requests go to the instrument, never come from it; nor do the answers to requests that
    // this client never makes.
    void OnReqIdentify(const Kesta::Protocol::IT::CReqIdentify& message) override;
    void OnReqUpdRefChecksum(const Kesta::Protocol::IT::CReqUpdRefChecksum& message) override;
    void OnReqChecksum(const Kesta::Protocol::IT::CReqChecksum& message) override;
    void OnReqMemWrite(const Kesta::Protocol::IT::CReqMemWrite& message) override;
    void OnReqMemDump(const Kesta::Protocol::IT::CReqMemDump& message) override;
    void OnReqReset(const Kesta::Protocol::IT::CReqReset& message) override;
    void OnReqErase(const Kesta::Protocol::IT::CReqErase& message) override;
    void OnReqXfrEnd(const Kesta::Protocol::IT::CReqXfrEnd& message) override;
    void OnReqXfrData(const Kesta::Protocol::IT::CReqXfrData& message) override;
    void OnReqXfrBegin(const Kesta::Protocol::IT::CReqXfrBegin& message) override;
    void OnQryInfo(const Kesta::Protocol::IT::CQryInfo& message) override;
    void OnAckIdentify(const Kesta::Protocol::IT::CAckIdentify& message) override;
    void OnAckUpdRefChecksum(const Kesta::Protocol::IT::CAckUpdRefChecksum& message) override;
    void OnRpyChecksum(const Kesta::Protocol::IT::CRpyChecksum& message) override;
    void OnAckMemWrite(const Kesta::Protocol::IT::CAckMemWrite& message) override;
    void OnAckMemDump(const Kesta::Protocol::IT::CAckMemDump& message) override;
    void OnAckReset(const Kesta::Protocol::IT::CAckReset& message) override;
    // The replies of the transfer.
    void OnAckErase(const Kesta::Protocol::IT::CAckErase& reply) override;
    void OnAckXfrEnd(const Kesta::Protocol::IT::CAckXfrEnd& reply) override;
    void OnAckXfrData(const Kesta::Protocol::IT::CAckXfrData& reply) override;
    void OnAckXfrBegin(const Kesta::Protocol::IT::CAckXfrBegin& reply) override;
    void OnRpyInfo(const Kesta::Protocol::IT::CRpyInfo& reply) override;

    // The display.
    void AfterUIBegin(bool failed) override;
    void AfterUIEnd(bool failed) override;
    void OnInfoRecevied(bool failed, uint32_t count,
                        const Mirlo::Protocol::UI::DisplayElements& elements) override;

    void OnTimeout() override;

private:
    void StartDisplay();
    void QueryMemory();
    void FirstErase();
    void EraseSector();
    void AfterErase();
    void OnSettled(wxTimerEvent& event);
    void BeginTransfer();
    void AcknowledgeBlock(uint16_t result);
    void SendNextBlock();
    void Finish();
    void AfterUIText();
    void AfterUIProgress();
    // Goes on without the display: no more texts or progress values, and no end to wait for.
    void LeaveOutDisplay();
    void ShowOnDisplay(const wxString& text, State next);
    void ShowOnDisplay(int percent, State next);
    // Waits for the display's answer to a request that the display client may or may not have
    // sent; false when it did not send it.
    using DisplayRequest =
        Mirlo::Protocol::UI::CUIProtocol::Result (Mirlo::Protocol::UI::CUIProtocol::*)();
    bool AwaitDisplay(DisplayRequest request);

    void Request(Kesta::Port::CMsgBase& message, State awaiting);
    bool Awaited(State awaiting, const char* answer);
    void Fail();
    // Notes the instrument's result code of a refused request: the message says only that it
    // failed.
    void NoteRefusal(const char* answer, uint16_t result, const wxString& detail = wxString());
    void ShowUnexpected(const char* what);
    void Report(bool success);

    IProgress& m_progress;
    IITFinish& m_finish;
    IUpdateJournal* m_journal = nullptr;
    State m_state = kNotStarted;
    // The display's client while the display is in use; none without a display or once it was
    // left out.
    std::unique_ptr<Mirlo::Protocol::UI::CUIProtocol> m_display;
    std::vector<uint8_t> m_blockBuffer;
    uint32_t m_blockSize;
    uint8_t* m_txBuffer;
    uint32_t m_txSize;
    bool m_useDisplay;
    bool m_displayHasText = false;
    bool m_success = false;
    const uint8_t* m_image = nullptr;
    uint32_t m_imageSize = 0;
    uint32_t m_flashStart = 0;
    uint32_t m_sectorsNeeded = 0;
    uint32_t m_sectorsErased = 0;
    uint32_t m_offset = 0;
    uint32_t m_remaining = 0;
    uint32_t m_checksum = 0;
    // The creator knows how the transfer ended: reported, or heard from the port itself.
    bool m_creatorKnows = false;
    // Inside Dispatch: a frame of ours is being decoded.
    bool m_dispatching = false;
    // The settling after the last erase keeps the state of the erase; the GUI thread serves on
    // meanwhile, and the transfer begins when the timer fires.
    wxTimer m_settleTimer;
};
