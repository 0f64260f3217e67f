/*
 * Serves the image-transfer protocol over a single flash, which FindMemory exposes as memory 0,
 * region 0. A transfer opens with XfrBegin, which records the announced range in m_transfer. Each
 * data block then programs the next addresses and adds to a 16-bit byte sum. XfrEnd closes the
 * transfer and compares the length and sum with the host's figures. The Scenario injects refusals,
 * a failing erase and a damaged first block, and Timing adds simulated time to the port through
 * Spend.
 */
#include "sim/lumaro/SimIT.h"

#include "package/ByteSum16.h"
#include "sim/lumaro/Results.h"

#include <algorithm>
#include <numeric>
#include <span>
#include <utility>
#include <vector>

namespace Sim {

using namespace Kesta::Protocol::IT;

namespace {

// A memory dump's answer is this much longer than its data.
constexpr uint32_t kMemDumpOverhead = Kesta::Port::CPortUSBBase::kMinFrameSize + 2 + 4;

// OutOfRange, and any value outside the enumeration, falls out of the switch into
// kResultOutOfRange.
uint16_t WriteResult(CFlash::WriteResult written)
{
    switch (written) {
    case CFlash::WriteResult::Written: return kResultOk;
    case CFlash::WriteResult::NotErased: return kResultNotErased;
    case CFlash::WriteResult::OutOfRange: break;
    }
    return kResultOutOfRange;
}

// A null pointer yields an empty span whatever the length says.
std::span<const uint8_t> DataOf(const uint8_t* data, uint32_t length)
{
    return data != nullptr ? std::span(data, length) : std::span<const uint8_t>();
}

}  // namespace

CSimIT::CSimIT(CDevicePort& port, uint32_t version, CFlash& flash, const Scenario& scenario,
               const Timing& timing)
    : CITBase(&port, version)
    , m_port(port)
    , m_flash(flash)
    , m_scenario(scenario)
    , m_timing(timing)
{
    m_port.RegisterProtocol(this);
}

CSimIT::~CSimIT()
{
    m_port.UnregisterProtocol(this);
}

CFlash* CSimIT::FindMemory(uint16_t memory, uint16_t region) const
{
    // Only the pair (0, 0) finds the flash; every caller answers null with kResultOutOfRange.
    return memory == 0 && region == 0 ? &m_flash : nullptr;
}

// Returns void so handlers can write return Acknowledge(...) on their early exits.
void CSimIT::Acknowledge(CAckBase& ack, uint16_t result)
{
    ack.result = result;
    m_port.Answer(ack);
}

void CSimIT::OnQryInfo(const CQryInfo&)
{
    const FlashGeometry& geometry = m_flash.GetGeometry();
    CRpyInfo reply(*this);
    MemoryList& flash = reply.lists[0];
    flash.count = 1;
    flash.regions[0].start = geometry.start;
    flash.regions[0].sectorCount = geometry.sectorCount;
    flash.regions[0].sectorSize = geometry.sectorSize;
    flash.regions[0].extra = {'F', 'L', 'A', 'S', 'H'};
    m_port.Answer(reply);
}

void CSimIT::OnReqErase(const CReqErase& message)
{
    CAckErase ack(*this);
    CFlash* memory = FindMemory(message.memory, message.region);
    // The sector is checked before any time is spent, so an out-of-range erase costs no erase
    // time.
    if (memory == nullptr || message.sector >= memory->GetGeometry().sectorCount)
        return Acknowledge(ack, kResultOutOfRange);
    // Time is spent before the injected failure is checked, so a failed erase takes as long as a
    // real one.
    m_port.Spend(m_timing.eraseSectorMs);
    const auto& failure = m_scenario.eraseFailure;
    // The failure matches on the sector alone, so every erase of that sector fails and leaves the
    // flash untouched.
    if (failure && failure->sector == message.sector)
        return Acknowledge(ack, failure->result);
    memory->EraseSector(message.sector);
    Acknowledge(ack, kResultOk);
}

void CSimIT::OnReqXfrBegin(const CReqXfrBegin& message)
{
    CAckXfrBegin ack(*this);
    const CFlash* memory = FindMemory(message.memory, message.region);
    if (memory == nullptr || !memory->Contains(message.address, message.length))
        return Acknowledge(ack, kResultOutOfRange);
    // The refusal is checked after the range, and it leaves any transfer already in progress as it
    // was.
    if (m_scenario.xfrBeginRefusal)
        return Acknowledge(ack, *m_scenario.xfrBeginRefusal);
    // A new begin replaces any open transfer, so its counters and sum restart at zero.
    m_transfer = Transfer{message.address, message.length};
    Acknowledge(ack, kResultOk);
}

void CSimIT::OnReqXfrData(const CReqXfrData& message)
{
    CAckXfrData ack(*this);
    Acknowledge(ack, Receive(message));
}

uint16_t CSimIT::Receive(const CReqXfrData& message)
{
    if (!m_transfer)
        return kResultNoTransfer;
    Transfer& transfer = *m_transfer;
    // The block index is taken before any check, so refused or rejected blocks still use it up: a
    // refusal at block 2 hits the third data message.
    const uint32_t block = transfer.blocks++;
    const auto& refusal = m_scenario.xfrDataRefusal;
    if (refusal && refusal->block == block)
        return refusal->result;
    // received only grows by accepted lengths, so it never passes announced and this subtraction
    // cannot wrap. With 100 announced and 80 received, a 30-byte block is rejected and a 20-byte
    // one is accepted.
    if (message.length > transfer.announced - transfer.received)
        return kResultLengthMismatch;

    std::span<const uint8_t> data = DataOf(message.data, message.length);
    std::vector<uint8_t> damaged;
    // The copy with one bit flipped is both programmed and summed, so the host's checksum no
    // longer matches at XfrEnd.
    if (m_scenario.checksumMismatch && block == 0 && !data.empty()) {
        damaged.assign(data.begin(), data.end());
        damaged[0] ^= 0x01;
        data = damaged;
    }
    m_port.Spend(m_timing.blockWriteMs);
    // A failed write leaves next, received and sum unchanged, although the block index has already
    // advanced.
    const uint16_t result = WriteResult(m_flash.Program(transfer.next, data));
    if (result != kResultOk)
        return result;
    transfer.next += message.length;
    transfer.received += message.length;
    // The running sum is passed in so that each block adds to the total of the earlier ones.
    transfer.sum = ByteSum16(data.data(), message.length, transfer.sum);
    return kResultOk;
}

void CSimIT::OnReqXfrEnd(const CReqXfrEnd& message)
{
    CAckXfrEnd ack(*this);
    Acknowledge(ack, Finish(message.checksum));
}

uint16_t CSimIT::Finish(uint16_t checksum)
{
    if (!m_transfer)
        return kResultNoTransfer;
    // The transfer is taken out before any check, so every end closes it whatever its result, and
    // later data gets kResultNoTransfer.
    const Transfer transfer = *std::exchange(m_transfer, std::nullopt);
    // An injected refusal takes precedence over the length and checksum results.
    if (m_scenario.xfrEndRefusal)
        return *m_scenario.xfrEndRefusal;
    if (transfer.received != transfer.announced)
        return kResultLengthMismatch;
    if (transfer.sum != checksum)
        return kResultChecksumMismatch;
    return kResultOk;
}

void CSimIT::OnReqReset(const CReqReset&)
{
    // Bytes already programmed stay in flash; only the bookkeeping of the transfer is dropped.
    m_transfer.reset();
    CAckReset ack(*this);
    Acknowledge(ack, kResultOk);
}

void CSimIT::OnReqIdentify(const CReqIdentify&)
{
    CAckIdentify ack(*this);
    Acknowledge(ack, kResultOk);
}

void CSimIT::OnReqUpdRefChecksum(const CReqUpdRefChecksum&)
{
    CAckUpdRefChecksum ack(*this);
    Acknowledge(ack, kResultOk);
}

void CSimIT::OnReqChecksum(const CReqChecksum& message)
{
    CRpyChecksum reply(*this);
    const CFlash* memory = FindMemory(message.opaque1, message.opaque2);
    if (memory == nullptr || !memory->Contains(message.opaque3, message.opaque4)) {
        reply.opaque1 = kResultOutOfRange;
    } else {
        const auto bytes = memory->Read(message.opaque3, message.opaque4);
        reply.opaque1 = kResultOk;
        // The bytes are summed into 32 bits: 0xFF and 0x01 give 256. On out of range, opaque2
        // keeps its default.
        reply.opaque2 = std::accumulate(bytes.begin(), bytes.end(), uint32_t{0});
    }
    m_port.Answer(reply);
}

void CSimIT::OnReqMemDump(const CReqMemDump& message)
{
    CAckMemDump ack(*this);
    const CFlash* memory = FindMemory(message.memory, message.region);
    if (memory == nullptr || !memory->Contains(message.address, message.length)) {
        ack.result = kResultOutOfRange;
    } else {
        const auto bytes = memory->Read(
            message.address, std::min(message.length, kMaxMessageSize - kMemDumpOverhead));
        ack.result = kResultOk;
        ack.length = static_cast<uint32_t>(bytes.size());
        ack.data = bytes.data();
    }
    m_port.Answer(ack);
}

void CSimIT::OnReqMemWrite(const CReqMemWrite& message)
{
    CAckMemWrite ack(*this);
    CFlash* memory = FindMemory(message.memory, message.region);
    // No range check is made here; Program reports OutOfRange itself, and WriteResult maps it.
    if (memory == nullptr) {
        ack.result = kResultOutOfRange;
    } else {
        m_port.Spend(m_timing.blockWriteMs);
        ack.result =
            WriteResult(memory->Program(message.address, DataOf(message.data, message.length)));
        // The count of bytes written is reported only on success; any failure reports 0.
        ack.opaque2 = ack.result == kResultOk ? message.length : 0;
    }
    m_port.Answer(ack);
}

}  // namespace Sim
