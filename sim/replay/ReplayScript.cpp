/*
 * Turns a parsed USB capture into a ReplayScript for one device, the one that received the first
 * bulk OUT submission. CScriptMaker takes the records in order. Control setups wait by request id
 * until their completion arrives, and each bulk or interrupt OUT submission opens a step.
 * Successful IN completions that carry data go to the latest step, or to the opening before any
 * step exists. Finish lists the endpoints seen as pipes.
 */
#include "sim/replay/ReplayScript.h"

#include <algorithm>
#include <map>
#include <optional>

namespace Mirlo::USB::Platform {

namespace {

using Pcap::CapturedRecord;
using Pcap::ControlStage;
using Pcap::TransferKind;

// The packet sizes of the pipes, which the capture does not hold: those of a high-speed device.
constexpr uint16_t kBulkPacketSize = 512;
constexpr uint16_t kInterruptPacketSize = 64;

bool IsIn(uint8_t endpoint)
{
    // Bit 7 of the endpoint address marks the device-to-host direction.
    return (endpoint & 0x80) != 0;
}

std::optional<uint16_t> DeviceOfFirstHostFrame(const std::vector<CapturedRecord>& records)
{
    for (const CapturedRecord& record : records)
        if (record.header.transfer == TransferKind::Bulk && !record.header.IsCompletion() &&
            !IsIn(record.header.endpoint))
            return record.header.device;
    return std::nullopt;
}

class CScriptMaker {
public:
    explicit CScriptMaker(uint16_t device) : m_device(device) {}

    // A "was removed" note marks the latest step as leaving the bus, and this check runs before
    // the device filter. When there is no step yet, the note is ignored.
    void Take(std::size_t number, const CapturedRecord& record)
    {
        // Notes belong to the bus, whichever device's record carries them.
        if (record.comment.find("was removed") != std::string::npos && !m_script.steps.empty())
            m_script.steps.back().leavesBus = true;
        if (record.header.device != m_device)
            return;
        if (record.header.transfer == TransferKind::Control)
            Control(record);
        else if (record.header.transfer != TransferKind::Isochronous)
            Pipe(number, record);
    }

    ReplayScript Finish()
    {
        // m_pipes is a map, so the pipes come out ordered by endpoint address, 0x01 before 0x81.
        for (const auto& [endpoint, kind] : m_pipes)
            m_script.pipes.push_back(
                {kind == TransferKind::Interrupt ? PipeType::Interrupt : PipeType::Bulk, endpoint,
                 kind == TransferKind::Interrupt ? kInterruptPacketSize : kBulkPacketSize});
        return std::move(m_script);
    }

private:
    void Control(const CapturedRecord& record)
    {
        const Pcap::UsbPcapHeader& header = record.header;
        // A setup submission opens a transfer under its request id, and the completion with the
        // same id closes it. Controls are therefore listed in completion order.
        if (!header.IsCompletion() && header.stage == ControlStage::Setup &&
            record.data.size() == 8) {
            ReplayControl control;
            std::copy(record.data.begin(), record.data.end(), control.setup.begin());
            m_openControls[header.requestId] = control;
            return;
        }
        const auto open = m_openControls.find(header.requestId);
        if (!header.IsCompletion() || open == m_openControls.end())
            return;
        // Any status other than success is kept as a stall, which the replay answers by refusing.
        open->second.stalled = header.status != Pcap::kStatusSuccess;
        open->second.answer = record.data;
        m_script.controls.push_back(std::move(open->second));
        m_openControls.erase(open);
    }

    void Pipe(std::size_t number, const CapturedRecord& record)
    {
        const Pcap::UsbPcapHeader& header = record.header;
        // For each endpoint, the kind from its latest record is kept. Only submissions of OUT data
        // become steps; their completions are ignored.
        m_pipes[header.endpoint] = header.transfer;
        if (!IsIn(header.endpoint)) {
            if (!header.IsCompletion())
                m_script.steps.push_back({number, header.endpoint, record.data, {}, false});
            return;
        }
        // IN data is replayed only as the device delivered it, from successful completions that
        // carried bytes.
        if (!header.IsCompletion() || header.status != Pcap::kStatusSuccess || record.data.empty())
            return;
        auto& replies = m_script.steps.empty() ? m_script.opening : m_script.steps.back().replies;
        replies.push_back({header.endpoint, record.data});
    }

    const uint16_t m_device;
    ReplayScript m_script;
    std::map<uint64_t, ReplayControl> m_openControls;
    std::map<uint8_t, TransferKind> m_pipes;
};

}  // namespace

ReplayScript MakeReplayScript(const Pcap::CaptureContents& capture)
{
    ReplayScript script;
    if (!capture.error.empty()) {
        script.error = capture.error;
        return script;
    }
    const std::optional<uint16_t> device = DeviceOfFirstHostFrame(capture.records);
    if (!device) {
        script.error = "the capture holds no frame that the host sent";
        return script;
    }
    CScriptMaker maker(*device);
    for (std::size_t i = 0; i < capture.records.size(); ++i)
        maker.Take(i + 1, capture.records[i]);
    return maker.Finish();
}

}  // namespace Mirlo::USB::Platform
