#pragma once

#include "sim/bus/SimDevice.h"
#include "sim/bus/SimLink.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace Mirlo::Test {

// A plain device for the simulated bus's tests: the instrument's three pipes, every bulk OUT
// transfer echoed on the bulk IN pipe, and control request 0x42 answering five bytes (IN) or
// taking its data (OUT). Its records belong to the bus thread: read them through Invoke.
class CSimEchoDevice final : public USB::Platform::ISimDevice {
public:
    static constexpr uint8_t kInterruptIn = 0x81;
    static constexpr uint8_t kBulkIn = 0x82;
    static constexpr uint8_t kBulkOut = 0x02;
    static constexpr uint16_t kPacketSize = 512;
    static constexpr uint8_t kRequest = 0x42;
    static inline const std::vector<uint8_t> kAnswer{1, 2, 3, 4, 5};

    explicit CSimEchoDevice(std::vector<USB::Platform::PipeInfo> pipes = ThreePipes())
        : m_pipes(std::move(pipes))
    {
    }

    static std::vector<USB::Platform::PipeInfo> ThreePipes()
    {
        using USB::Platform::PipeType;
        return {{PipeType::Interrupt, kInterruptIn, 16},
                {PipeType::Bulk, kBulkIn, kPacketSize},
                {PipeType::Bulk, kBulkOut, kPacketSize}};
    }

    void OnPlugged(std::shared_ptr<USB::Platform::CSimLink> link) override
    {
        m_link = std::move(link);
        m_link->Attach();
    }
    std::vector<USB::Platform::PipeInfo> GetPipes() override { return m_pipes; }
    void OnUnplugged() override { unplugged = true; }

    std::optional<std::vector<uint8_t>> OnControl(const USB::Platform::SetupPacket& setup,
                                                  std::span<const uint8_t> data) override
    {
        if (setup.request != kRequest)
            return std::nullopt;
        if ((setup.requestType & 0x80) != 0)
            return kAnswer;
        controlData.assign(data.begin(), data.end());
        return std::vector<uint8_t>{};
    }

    void OnBulkOut(uint8_t, std::vector<uint8_t> transfer) override
    {
        m_link->SendIn(kBulkIn, transfer);
        received.push_back(std::move(transfer));
    }

    USB::Platform::CSimLink& Link() { return *m_link; }

    std::vector<std::vector<uint8_t>> received;
    std::vector<uint8_t> controlData;
    bool unplugged = false;

private:
    std::vector<USB::Platform::PipeInfo> m_pipes;
    std::shared_ptr<USB::Platform::CSimLink> m_link;
};

}  // namespace Mirlo::Test
