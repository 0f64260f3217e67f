/*
 * Gives the simulated instrument its bus-facing side: a fixed set of three pipes, control requests
 * answered from its last USB identity, and each bulk OUT transfer passed on to the instrument as
 * one frame.
 */
#include "sim/hosted/SimLumaroDevice.h"

namespace Mirlo::USB::Platform {

namespace {

// High-speed bulk packets; the interrupt pipe carries notices of up to 16 bytes.
constexpr uint16_t kBulkPacketSize = 512;
constexpr uint16_t kInterruptPacketSize = 16;

}  // namespace

CSimLumaroDevice::CSimLumaroDevice(::Sim::Config config)
    : CSimHostedLumaro(std::move(config), kBulkIn, kBulkOut)
{
}

std::vector<PipeInfo> CSimLumaroDevice::GetPipes()
{
    // One interrupt IN pipe and the bulk IN and OUT pair, using the endpoint constants declared on
    // the class.
    return {{PipeType::Interrupt, kInterruptIn, kInterruptPacketSize},
            {PipeType::Bulk, kBulkIn, kBulkPacketSize},
            {PipeType::Bulk, kBulkOut, kBulkPacketSize}};
}

std::optional<std::vector<uint8_t>> CSimLumaroDevice::OnControl(const SetupPacket& setup,
                                                                std::span<const uint8_t>)
{
    // Bit 7 of requestType is the USB direction bit; only device-to-host requests get an answer,
    // and host-to-device ones return nullopt.
    if ((setup.requestType & 0x80) == 0)
        return std::nullopt;  // the instrument takes no control data
    return ::Sim::ControlIn(
        Identity(), {setup.requestType, setup.request, setup.value, setup.index, setup.length});
}

void CSimLumaroDevice::OnBulkOut(uint8_t, std::vector<uint8_t> transfer)
{
    Instrument().ReceiveFrame(std::move(transfer));
}

}  // namespace Mirlo::USB::Platform
