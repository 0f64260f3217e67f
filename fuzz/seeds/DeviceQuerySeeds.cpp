/*
 * Writes the device-query seeds. A simulated Lumaro supplies its USB identity, and the real
 * capability query runs against a device that answers from that identity. Every answer is recorded
 * on a tape. Two identities are saved: the default one and one with a 126-character serial.
 */
#include "fuzz/AnswerTape.h"
#include "fuzz/AnsweringDevice.h"
#include "fuzz/seeds/Seeds.h"
#include "sim/lumaro/SimLumaro.h"
#include "usb/DeviceQuery.h"
#include "usb/ids/DeviceIds.h"
#include "usb/instrumentport/USBDeviceInfo.h"

#include <algorithm>
#include <stdexcept>

namespace Fuzz::Seeds {

namespace {

// The simulated Lumaro is only asked who it is: it never runs, so it needs no time and no host.
class CStandstill final : public ::Sim::IScheduler, public ::Sim::IHostLink {
public:
    void Schedule(uint32_t, std::function<void()>) override {}
    void OnAttach(const ::Sim::UsbIdentity&) override {}
    void OnDetach() override {}
    void OnFrame(std::vector<uint8_t>) override {}
};

::Sim::UsbIdentity IdentityOf(::Sim::Config config)
{
    CStandstill standstill;
    // The one CStandstill object serves as both the scheduler and the host link. The simulator is
    // built only so that its identity can be read.
    const ::Sim::CSimLumaro lumaro(std::move(config), standstill, standstill);
    return lumaro.GetIdentity();
}

// The instrument's answers to the query, in the order asked, as a tape.
std::vector<uint8_t> AnswersOf(const ::Sim::UsbIdentity& identity)
{
    std::vector<uint8_t> tape;
    CAnsweringDevice device([&](const Mirlo::USB::Platform::SetupPacket& setup,
                                std::span<uint8_t> buffer) -> Mirlo::USB::Platform::TransferResult {
        const auto answer = ::Sim::ControlIn(
            identity, {setup.requestType, setup.request, setup.value, setup.index, setup.length});
        // Each answer goes onto the tape before the null check, so refused requests are recorded
        // in order too.
        CAnswerTape::Append(tape, answer);
        if (!answer)
            return {0, 1};
        // An answer longer than the buffer is cut to the buffer's length, and the reported count
        // is what was copied.
        const size_t taken = std::min(answer->size(), buffer.size());
        std::copy_n(answer->begin(), taken, buffer.begin());
        return {static_cast<uint32_t>(taken), 0};
    });
    Mirlo::USB::CUSBDeviceInfo info(0);
    const auto result = Mirlo::USB::QueryDeviceCapabilities(
        device, std::string(CAnsweringDevice::kPath),
        std::string(Mirlo::USB::Ids::kWinUsbInterfaceClass), info);
    // A query that stops short would save a tape that does not reach the end, so the function
    // throws instead.
    if (result.outcome != Mirlo::USB::QueryOutcome::Complete)
        throw std::logic_error("the simulated Lumaro does not answer the query completely");
    return tape;
}

}  // namespace

void WriteDeviceQuerySeeds(const std::filesystem::path& corpus)
{
    Save(corpus, "device_query", "lumaro", AnswersOf(IdentityOf({})));
    ::Sim::Config longSerial;
    longSerial.serialNumber = std::string(126, '7');  // the longest that a descriptor can hold
    Save(corpus, "device_query", "lumaro-long-serial", AnswersOf(IdentityOf(longSerial)));
}

}  // namespace Fuzz::Seeds
