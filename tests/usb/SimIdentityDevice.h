#pragma once

#include "sim/bus/SimDevice.h"
#include "sim/bus/SimLink.h"
#include "sim/lumaro/UsbIdentity.h"
#include "usb/ids/DeviceIds.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace Mirlo::Test {

// A device that tells who it is and does nothing else: descriptors and vendor requests answered
// from an identity as the simulated instrument encodes them, any answer replaceable, the
// instrument's three pipes (or others), bulk frames swallowed. For the manager's discovery tests,
// where many devices and odd answers are wanted and no instrument is needed.
class CSimIdentityDevice final : public USB::Platform::ISimDevice {
public:
    static constexpr uint8_t kInterruptIn = 0x81;

    static ::Sim::UsbIdentity Identity(const std::string& serialNumber = "1")
    {
        return {USB::Ids::kVendorId, USB::Ids::kLumaroProductId,     0x0100, "Tevora", "Lumaro",
                serialNumber,        {1, 3, 0, 0, 166, 2934, 49'152}};
    }

    static std::vector<USB::Platform::PipeInfo> ThreePipes()
    {
        using USB::Platform::PipeType;
        return {{PipeType::Interrupt, kInterruptIn, 16},
                {PipeType::Bulk, 0x82, 512},
                {PipeType::Bulk, 0x02, 512}};
    }

    explicit CSimIdentityDevice(::Sim::UsbIdentity identity = Identity(),
                                std::vector<USB::Platform::PipeInfo> pipes = ThreePipes())
        : m_identity(std::move(identity))
        , m_pipes(std::move(pipes))
    {
    }

    // Before plugging: the control-IN request with that request number and value answers these
    // bytes, or stalls with none. Vendor requests have value 0; the device descriptor is request
    // 6, value 0x0100.
    void ReplaceAnswer(uint8_t request, uint16_t value, std::optional<std::vector<uint8_t>> answer)
    {
        m_answers[{request, value}] = std::move(answer);
    }

    USB::Platform::CSimLink& Link() { return *m_link; }

    void OnPlugged(std::shared_ptr<USB::Platform::CSimLink> link) override
    {
        m_link = std::move(link);
        m_link->Attach();
    }
    std::vector<USB::Platform::PipeInfo> GetPipes() override { return m_pipes; }
    void OnUnplugged() override {}

    std::optional<std::vector<uint8_t>> OnControl(const USB::Platform::SetupPacket& setup,
                                                  std::span<const uint8_t>) override
    {
        const auto replaced = m_answers.find({setup.request, setup.value});
        if ((setup.requestType & 0x80) != 0 && replaced != m_answers.end())
            return replaced->second;
        return ::Sim::ControlIn(
            m_identity, {setup.requestType, setup.request, setup.value, setup.index, setup.length});
    }

    void OnBulkOut(uint8_t, std::vector<uint8_t>) override {}

private:
    ::Sim::UsbIdentity m_identity;
    std::vector<USB::Platform::PipeInfo> m_pipes;
    std::map<std::pair<uint8_t, uint16_t>, std::optional<std::vector<uint8_t>>> m_answers;
    std::shared_ptr<USB::Platform::CSimLink> m_link;
};

}  // namespace Mirlo::Test
