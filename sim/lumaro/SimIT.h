#pragma once

#include "protocol/it/ITBase.h"
#include "sim/lumaro/Config.h"
#include "sim/lumaro/DevicePort.h"
#include "sim/lumaro/Flash.h"

#include <cstdint>
#include <optional>

namespace Sim {

// The instrument's side of the image-transfer protocol, spoken in update mode. Memory 0, region
// 0 is the flash; the other two memory lists are empty. Every request is acknowledged with a
// result of Sim::Result.
class CSimIT final : public Kesta::Protocol::IT::CITBase {
public:
    // Registers itself on the port for its lifetime.
    CSimIT(CDevicePort& port, uint32_t version, CFlash& flash, const Scenario& scenario,
           const Timing& timing);
    ~CSimIT() override;

    void OnQryInfo(const Kesta::Protocol::IT::CQryInfo& message) override;
    void OnReqErase(const Kesta::Protocol::IT::CReqErase& message) override;
    void OnReqXfrBegin(const Kesta::Protocol::IT::CReqXfrBegin& message) override;
    void OnReqXfrData(const Kesta::Protocol::IT::CReqXfrData& message) override;
    void OnReqXfrEnd(const Kesta::Protocol::IT::CReqXfrEnd& message) override;
    // Abandons a transfer in progress.
    void OnReqReset(const Kesta::Protocol::IT::CReqReset& message) override;
    void OnReqIdentify(const Kesta::Protocol::IT::CReqIdentify& message) override;
    void OnReqUpdRefChecksum(const Kesta::Protocol::IT::CReqUpdRefChecksum& message) override;
    // Read as u8 memory, u8 region, u32 address, u32 length; answered with u8 result and the
    // 32-bit byte sum of that range.
    void OnReqChecksum(const Kesta::Protocol::IT::CReqChecksum& message) override;
    // Answers as much of the range as one frame carries.
    void OnReqMemDump(const Kesta::Protocol::IT::CReqMemDump& message) override;
    // Writes like a data block, into erased bytes only; answers the bytes written.
    void OnReqMemWrite(const Kesta::Protocol::IT::CReqMemWrite& message) override;

    // The host's messages only.
    void OnAckIdentify(const Kesta::Protocol::IT::CAckIdentify&) override {}
    void OnAckUpdRefChecksum(const Kesta::Protocol::IT::CAckUpdRefChecksum&) override {}
    void OnRpyChecksum(const Kesta::Protocol::IT::CRpyChecksum&) override {}
    void OnAckMemWrite(const Kesta::Protocol::IT::CAckMemWrite&) override {}
    void OnAckMemDump(const Kesta::Protocol::IT::CAckMemDump&) override {}
    void OnAckReset(const Kesta::Protocol::IT::CAckReset&) override {}
    void OnAckErase(const Kesta::Protocol::IT::CAckErase&) override {}
    void OnAckXfrEnd(const Kesta::Protocol::IT::CAckXfrEnd&) override {}
    void OnAckXfrData(const Kesta::Protocol::IT::CAckXfrData&) override {}
    void OnAckXfrBegin(const Kesta::Protocol::IT::CAckXfrBegin&) override {}
    void OnRpyInfo(const Kesta::Protocol::IT::CRpyInfo&) override {}

private:
    // A transfer between its begin and its end.
    struct Transfer {
        uint32_t next = 0;       // address of the next data byte
        uint32_t announced = 0;  // bytes the begin announced
        uint32_t received = 0;
        uint16_t sum = 0;     // of the bytes received
        uint32_t blocks = 0;  // data messages received
    };

    // The memory behind (memory, region); null when the instrument has none there.
    CFlash* FindMemory(uint16_t memory, uint16_t region) const;
    uint16_t Receive(const Kesta::Protocol::IT::CReqXfrData& message);
    uint16_t Finish(uint16_t checksum);
    void Acknowledge(Kesta::Protocol::IT::CAckBase& ack, uint16_t result);

    CDevicePort& m_port;
    CFlash& m_flash;
    const Scenario& m_scenario;
    const Timing& m_timing;
    std::optional<Transfer> m_transfer;
};

}  // namespace Sim
