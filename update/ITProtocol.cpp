#include "update/ITProtocol.h"

#include "package/ByteSum16.h"
#include "protocol/port/PortBase.h"
#include "update/StatusFormats.h"
#include "update/Transmit.h"

#include <algorithm>
#include <cstring>

using namespace Kesta::Protocol::IT;
using Kesta::Port::CMsgBase;
using Kesta::Port::PortError;
using Mirlo::Protocol::UI::CUIProtocol;
using Mirlo::Protocol::UI::DisplayElements;

namespace {

// The only memory and region that the client writes: list 0, region 0 of CRpyInfo.
constexpr uint16_t kMemory = 0;
constexpr uint16_t kRegion = 0;

// The window's progress: erasing takes 0 to 30, the data 30 to 100. The window alone also gets
// 50 once the last sector is erased.
constexpr int kEraseShare = 30;
constexpr int kDataStart = 30;
constexpr int kDataShare = 70;
constexpr int kAllErased = 50;

// The display element kind that shows text.
constexpr uint32_t kTextElement = 0;

}  // namespace

uint32_t CITProtocol::DataFrameOverhead(const Kesta::Port::CPortBase& port)
{
    constexpr uint32_t kLengthField = 4;
    return port.GetTrailerSize() + port.GetHeaderSize() + kLengthField;
}

uint32_t CITProtocol::LargestFrameSize(const Kesta::Port::CPortBase& port)
{
    return DataFrameOverhead(port) + kMaxBlockSize;
}

CITProtocol::CITProtocol(Kesta::Port::CPortBase& port, IITFinish& finish, IProgress& progress,
                         uint8_t* txBuffer, uint32_t txSize, bool useDisplay, uint32_t itVersion)
    : CITBase(&port, itVersion)
    , m_progress(progress)
    , m_finish(finish)
    , m_txBuffer(txBuffer)
    , m_txSize(txSize)
    , m_useDisplay(useDisplay)
{
    const uint32_t overhead = DataFrameOverhead(port);
    m_blockSize = txSize > overhead ? std::min(txSize - overhead, kMaxBlockSize) : 0;
    m_blockBuffer.resize(m_blockSize);
    m_settleTimer.Bind(wxEVT_TIMER, &CITProtocol::OnSettled, this);
}

CITProtocol::~CITProtocol()
{
    GetPort()->UnregisterProtocol(this);
    m_display.reset();
}

bool CITProtocol::StartImage(const uint8_t* data, uint32_t size)
{
    m_image = data;
    m_imageSize = size;
    m_success = false;
    if (m_blockSize == 0 && size != 0) {
        m_progress.ShowMessage(
            wxTRANSLATE("ERROR: Messages to the instrument are too small to carry data."));
        Fail();
        return false;
    }
    if (m_useDisplay) {
        m_state = kStartingDisplay;
        StartDisplay();
    } else {
        QueryMemory();
    }
    return true;
}

// --- the display ---

void CITProtocol::StartDisplay()
{
    m_display.reset();
    m_display = std::make_unique<CUIProtocol>(*GetPort(), *this);
    AwaitDisplay(&CUIProtocol::QueryInfo);
}

// The display client gives up silently when its instrument does not answer, so the transfer
// keeps its own time-out over every display exchange: no wait of an update lasts for ever, and
// one that the display leaves unanswered ends with the update going on without it (OnTimeout).
bool CITProtocol::AwaitDisplay(DisplayRequest request)
{
    StartTimeout(kReplyTimeoutMs);
    if (((*m_display).*request)() == CUIProtocol::kSent)
        return true;
    StopTimeout();
    return false;
}

void CITProtocol::OnInfoRecevied(bool, uint32_t count, const DisplayElements& elements)
{
    if (!Awaited(kStartingDisplay, "OnInfoRecevied"))
        return;
    const auto shown = elements.begin() + std::min<size_t>(count, elements.size());
    m_displayHasText = std::any_of(
        elements.begin(), shown, [](const auto& element) { return element.kind == kTextElement; });
    if (!AwaitDisplay(&CUIProtocol::Begin))
        AfterUIBegin(false);
}

void CITProtocol::AfterUIBegin(bool)
{
    if (!Awaited(kStartingDisplay, "AfterUIBegin"))
        return;
    QueryMemory();
}

void CITProtocol::AfterUIEnd(bool)
{
    StopTimeout();
    Report(m_success);
}

// The display is optional. Its client goes with it, so that a late answer finds nobody.
void CITProtocol::LeaveOutDisplay()
{
    m_display.reset();
    m_displayHasText = false;
}

// Texts and progress values expect no answer; the next step follows at once. A send that
// failed has failed the transfer already.
void CITProtocol::ShowOnDisplay(const wxString& text, State next)
{
    m_state = next;
    m_display->SendText(text);
    if (m_state != kFailed)
        AfterUIText();
}

void CITProtocol::ShowOnDisplay(int percent, State next)
{
    m_state = next;
    m_display->SendProgress(static_cast<uint8_t>(percent));
    if (m_state != kFailed)
        AfterUIProgress();
}

void CITProtocol::AfterUIText()
{
    switch (m_state) {
    case kErasingTextShown: ShowOnDisplay(0, kFirstEraseProgress); return;
    case kReceivingTextShown: BeginTransfer(); return;
    default: ShowUnexpected("AfterUIText"); return;
    }
}

void CITProtocol::AfterUIProgress()
{
    switch (m_state) {
    case kBlockProgressShown: SendNextBlock(); return;
    case kFirstEraseProgress: FirstErase(); return;
    case kEraseProgressShown: EraseSector(); return;
    default:
        m_progress.ShowMessage(wxTRANSLATE("ERROR: Progress sending failed"));
        Fail();
        return;
    }
}

// --- the memory and the erase ---

void CITProtocol::QueryMemory()
{
    CQryInfo query(*this);
    Request(query, kAwaitingInfo);
}

void CITProtocol::OnRpyInfo(const CRpyInfo& reply)
{
    if (!Awaited(kAwaitingInfo, "CRpyInfo message"))
        return;
    const MemoryList& memory = reply.lists[kMemory];
    if (memory.count == 0) {
        m_progress.ShowMessage(wxTRANSLATE("ERROR: Instrument reports no memory for the update."));
        Fail();
        return;
    }
    const MemoryRegion& region = memory.regions[kRegion];
    m_flashStart = region.start;
    // A region without sector size holds nothing, so any image is too big for it.
    const uint64_t needed =
        region.sectorSize != 0 ? (uint64_t{m_imageSize} + region.sectorSize - 1) / region.sectorSize
                               : (m_imageSize != 0 ? UINT64_MAX : 0);
    if (needed > region.sectorCount) {
        const uint64_t kib = (uint64_t{region.sectorCount} * region.sectorSize) >> 10;
        m_progress.SetStatusText(
            wxString::Format(StatusFormat::kFileTooBig, static_cast<unsigned long long>(kib)));
        Fail();
        return;
    }
    m_sectorsNeeded = static_cast<uint32_t>(needed);
    m_sectorsErased = 0;

    if (!m_display)
        FirstErase();
    else if (m_displayHasText)
        ShowOnDisplay("Erasing...", kErasingTextShown);
    else
        ShowOnDisplay(0, kFirstEraseProgress);
}

void CITProtocol::FirstErase()
{
    m_progress.ShowMessage(wxTRANSLATE("Freeing space for update..."));
    m_progress.SetProgress(0);
    EraseSector();
}

void CITProtocol::EraseSector()
{
    CReqErase request(*this);
    request.memory = kMemory;
    request.region = kRegion;
    request.sector = m_sectorsErased;
    Request(request, kAwaitingErase);
}

void CITProtocol::OnAckErase(const CAckErase& reply)
{
    if (!Awaited(kAwaitingErase, "CAckErase message"))
        return;
    if (reply.result != 0) {
        NoteRefusal("CAckErase", reply.result, wxString::Format("sector %u", m_sectorsErased));
        m_progress.SetStatusText(wxString::Format(StatusFormat::kEraseFailed, m_sectorsErased));
        Fail();
        return;
    }
    ++m_sectorsErased;
    if (m_sectorsErased >= m_sectorsNeeded) {
        AfterErase();
        return;
    }
    const int percent = static_cast<int>(uint64_t{kEraseShare} * m_sectorsErased / m_sectorsNeeded);
    m_progress.SetProgress(percent);
    if (m_display)
        ShowOnDisplay(percent, kEraseProgressShown);
    else
        EraseSector();
}

void CITProtocol::AfterErase()
{
    m_progress.SetProgress(kAllErased);
    m_settleTimer.StartOnce(kSettleAfterEraseMs);
}

void CITProtocol::OnSettled(wxTimerEvent&)
{
    if (m_displayHasText)
        ShowOnDisplay("Receiving...", kReceivingTextShown);
    else
        BeginTransfer();
}

// --- the data ---

void CITProtocol::BeginTransfer()
{
    m_progress.ShowMessage(wxTRANSLATE("Sending update..."));
    m_success = false;
    m_checksum = 0;
    m_remaining = m_imageSize;
    m_offset = 0;
    CReqXfrBegin request(*this);
    request.memory = kMemory;
    request.region = kRegion;
    request.address = m_flashStart;
    request.length = m_imageSize;
    Request(request, kAwaitingXfrBegin);
}

void CITProtocol::OnAckXfrBegin(const CAckXfrBegin& reply)
{
    if (!Awaited(kAwaitingXfrBegin, "CAckXfrBegin message"))
        return;
    if (reply.result != 0) {
        NoteRefusal("CAckXfrBegin", reply.result);
        m_progress.ShowMessage(wxTRANSLATE("ERROR: Unable to initiate data transfer."));
        Fail();
        return;
    }
    // The begin counts as the acknowledgement of an empty block: progress 30, then the first.
    m_state = kAwaitingXfrData;
    AcknowledgeBlock(0);
}

void CITProtocol::OnAckXfrData(const CAckXfrData& reply)
{
    if (!Awaited(kAwaitingXfrData, "CAckXfrData message"))
        return;
    AcknowledgeBlock(reply.result);
}

void CITProtocol::AcknowledgeBlock(uint16_t result)
{
    if (result != 0) {
        // Blocks are counted from 0, as sectors are; only the last one may be short.
        NoteRefusal("CAckXfrData", result,
                    wxString::Format("data block %u", (m_offset - 1) / m_blockSize));
        m_progress.ShowMessage(wxTRANSLATE("ERROR: Data transfer failed."));
        Fail();
        return;
    }
    const uint32_t sent = m_imageSize - m_remaining;
    const int percent =
        m_imageSize != 0 ? kDataStart + static_cast<int>(uint64_t{kDataShare} * sent / m_imageSize)
                         : kDataStart + kDataShare;
    m_progress.SetProgress(percent);
    if (m_display)
        ShowOnDisplay(percent, kBlockProgressShown);
    else
        SendNextBlock();
}

void CITProtocol::SendNextBlock()
{
    if (m_remaining == 0) {
        CReqXfrEnd request(*this);
        request.checksum = static_cast<uint16_t>(m_checksum);
        Request(request, kAwaitingXfrEnd);
        return;
    }
    const uint32_t length = std::min(m_blockSize, m_remaining);
    std::memcpy(m_blockBuffer.data(), m_image + m_offset, length);
    m_checksum += ByteSum16(m_blockBuffer.data(), length, 0);
    m_offset += length;
    m_remaining -= length;
    CReqXfrData request(*this);
    request.length = length;
    request.data = m_blockBuffer.data();
    Request(request, kAwaitingXfrData);
}

void CITProtocol::OnAckXfrEnd(const CAckXfrEnd& reply)
{
    if (!Awaited(kAwaitingXfrEnd, "CAckXfrEnd message"))
        return;
    if (reply.result != 0) {
        NoteRefusal("CAckXfrEnd", reply.result);
        m_progress.ShowMessage(wxTRANSLATE("ERROR: Unable to complete data transfer."));
        Fail();
        return;
    }
    m_state = kSucceeded;
    m_success = true;
    Finish();
}

// With the display in use it is ended first, and the engine hears of the success once the
// display has answered (at once, when the display client can no longer send; after the reply
// time-out, when the display does not answer).
void CITProtocol::Finish()
{
    if (m_display && AwaitDisplay(&CUIProtocol::End))
        return;
    Report(m_success);
}

// --- failures ---

void CITProtocol::Dispatch(Kesta::CBitStreamI& stream, const Kesta::Port::MsgHeader& header)
{
    const CReplyScope reply(*this);
    m_dispatching = true;
    CITBase::Dispatch(stream, header);
    m_dispatching = false;
}

// The engine hears the port close itself and ends the update; nothing of this transfer can
// still arrive, so its wait ends here, without a time-out later.
void CITProtocol::OnPortClose()
{
    StopTimeout();
    m_settleTimer.Stop();
    m_creatorKnows = true;
    if (m_state != kSucceeded)
        m_state = kFailed;
}

void CITProtocol::OnError(const PortError& error)
{
    // A frame of ours that could not be decoded reaches only this client; every other port
    // error reaches the engine as well, which then ends the update itself.
    const bool ownFrame = m_dispatching && error.code == Kesta::Port::kPortBufferSizeError;
    if (!ownFrame) {
        StopTimeout();
        m_creatorKnows = true;
    }
    if (m_state == kSucceeded)
        return;
    m_progress.ShowMessage(
        wxString::Format("CITProtocol::OnError %u (%s)", error.code, GetErrorText(error)));
    Fail();
}

// A display that leaves its info query, its begin or its end unanswered is left out: the update
// goes on without it. Any other wait is for the instrument's flash, and fails the transfer.
void CITProtocol::OnTimeout()
{
    switch (m_state) {
    case kStartingDisplay:
        LeaveOutDisplay();
        QueryMemory();
        return;
    case kSucceeded:  // the display's end
        LeaveOutDisplay();
        Report(m_success);
        return;
    default:
        m_progress.ShowMessage(wxTRANSLATE("ERROR: Timeout: No reply from synth"));
        Fail();
        return;
    }
}

// Every request waits for its answer under the reply time-out. The state and the time-out are
// set before the frame leaves, so that a send that fails at once finds the client waiting.
void CITProtocol::Request(CMsgBase& message, State awaiting)
{
    m_state = awaiting;
    StartTimeout(kReplyTimeoutMs);
    Mirlo::Port::Transmit(message, m_txBuffer, m_txSize);
}

void CITProtocol::NoteRefusal(const char* answer, uint16_t result, const wxString& detail)
{
    if (m_journal == nullptr)
        return;
    wxString text = wxString::Format("%s result %u", answer, static_cast<unsigned>(result));
    if (!detail.empty())
        text += " for " + detail;
    m_journal->Note(text);
}

void CITProtocol::Fail()
{
    StopTimeout();
    m_settleTimer.Stop();
    m_state = kFailed;
    m_success = false;
    Report(false);
}

// The awaited answer stops the time-out. Any other fails the transfer, and so does any answer
// while the instrument settles after its last erase, which awaits none; after a success, one
// only says so, and the wait for the display's end goes on under its time-out.
bool CITProtocol::Awaited(State awaiting, const char* answer)
{
    if (m_state == awaiting && !m_settleTimer.IsRunning()) {
        StopTimeout();
        return true;
    }
    ShowUnexpected(answer);
    return false;
}

// A late answer after the transfer succeeded leaves the success standing.
void CITProtocol::ShowUnexpected(const char* what)
{
    m_progress.ShowMessage(wxString::Format("Unexpected %s. State seems broken (%u).", what,
                                            static_cast<unsigned>(m_state)));
    if (m_state != kSucceeded)
        Fail();
}

void CITProtocol::Report(bool success)
{
    if (m_creatorKnows)
        return;
    m_creatorKnows = true;
    m_finish.ITProtocolFinished(success);
}

// Requests go to the instrument, never come from it; nor do the answers to requests that this
// client never makes.
void CITProtocol::OnReqIdentify(const CReqIdentify&) {}
void CITProtocol::OnReqUpdRefChecksum(const CReqUpdRefChecksum&) {}
void CITProtocol::OnReqChecksum(const CReqChecksum&) {}
void CITProtocol::OnReqMemWrite(const CReqMemWrite&) {}
void CITProtocol::OnReqMemDump(const CReqMemDump&) {}
void CITProtocol::OnReqReset(const CReqReset&) {}
void CITProtocol::OnReqErase(const CReqErase&) {}
void CITProtocol::OnReqXfrEnd(const CReqXfrEnd&) {}
void CITProtocol::OnReqXfrData(const CReqXfrData&) {}
void CITProtocol::OnReqXfrBegin(const CReqXfrBegin&) {}
void CITProtocol::OnQryInfo(const CQryInfo&) {}
void CITProtocol::OnAckIdentify(const CAckIdentify&) {}
void CITProtocol::OnAckUpdRefChecksum(const CAckUpdRefChecksum&) {}
void CITProtocol::OnRpyChecksum(const CRpyChecksum&) {}
void CITProtocol::OnAckMemWrite(const CAckMemWrite&) {}
void CITProtocol::OnAckMemDump(const CAckMemDump&) {}
void CITProtocol::OnAckReset(const CAckReset&) {}
