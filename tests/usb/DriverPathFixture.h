#pragma once

// The manager's driver path over the simulated bus, for the bus itself and for back-ends whose
// system calls the bus answers: an older instrument behind its older driver, queried, opened,
// talked to in Ctrl frames through the completion queue, heard through its driver's event records,
// and closed, through the real manager and its threads.
#include "ManagerFixture.h"

#include "sim/older/SimDriverInstrument.h"
#include "testkit/EventLoop.h"
#include "usb/USBException.h"
#include "usb/WakeFrame.h"
#include "usb/ids/DriverCodes.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace Mirlo::Test {

using USB::USBResult;
using USB::USBResultCode;
using USB::XUSBException;
using USB::Platform::CSimDriverInstrument;
using USB::Platform::SimDriverConfig;

inline constexpr USBResult kSuccess{USBResultCode::Success, 0};

inline USBResult Thrown(const std::function<void()>& call)
{
    try {
        call();
    } catch (const XUSBException& failure) {
        return failure.GetResult();
    }
    return kSuccess;
}

class DriverPathTest : public ManagerTest {
protected:
    explicit DriverPathTest(const BackEndOverBus& overBus = {}) : ManagerTest(overBus) {}

    // Plugs an older instrument in under the Quorra driver's class and scans; its slot.
    uint8_t PlugOlder(const SimDriverConfig& config = DefaultOlder())
    {
        instrument = std::make_shared<CSimDriverInstrument>(config);
        port = Plug(instrument, USB::Ids::kQuorraInterfaceClass);
        EXPECT_TRUE(PumpUntilScanned());
        return static_cast<uint8_t>(port - 1);
    }

    // One made once: a default made at each call trips an optimiser's false alarm about its
    // strings.
    static const SimDriverConfig& DefaultOlder()
    {
        static const SimDriverConfig config;
        return config;
    }

    bool PumpUntilStream(const std::function<bool(CStreamRecorder&)>& done)
    {
        return PumpEventsUntil([&] { return stream.With(done); });
    }

    // An older instrument is plugged in, asked everything through its driver, and arrives.
    void ExpectQueriedInFull()
    {
        const uint8_t slot = PlugOlder();
        ASSERT_TRUE(PumpUntilReports(1));
        EXPECT_EQ(factory.Take(), (std::vector<CFactoryRecorder::Report>{
                                      {CFactoryRecorder::Kind::Arrived, slot, {}}}));
        const USB::CUSBDeviceInfo& info = *manager->GetDeviceInfo(slot);
        EXPECT_FALSE(info.noDetails);
        EXPECT_EQ(info.vendorId, USB::Ids::kVendorId);
        EXPECT_EQ(info.productId, USB::Ids::kQuorraProductId);
        EXPECT_EQ(info.interfaceName, "Control");
        EXPECT_EQ(info.portType, 1);
        EXPECT_EQ(info.description, "Quorra control port");
        EXPECT_EQ(info.serialNumber, "20417003");
        EXPECT_FALSE(info.manufacturer.empty());
        EXPECT_EQ(info.maxMessageSize, 49'152u);
        EXPECT_TRUE(info.usesDriverEvents);
    }

    // Opened with its event registered, it exchanges Ctrl frames both ways through the completion
    // queue, its event records reach the stream, and closing ends the session.
    void ExpectCtrlFramesBothWaysAndEventRecords()
    {
        const uint8_t slot = PlugOlder();
        ASSERT_TRUE(PumpUntilReports(1));
        manager->OpenPort(slot, stream, true);
        ASSERT_TRUE(manager->IsOpen(slot));
        EXPECT_TRUE(instrument->IsEventRegistered());

        // A Ctrl version query out, asynchronously and blocking; its answers in.
        const USB::WakeFrame query;
        const int32_t sequence = manager->WriteAsync(slot, query.Data(), query.Size(), 77);
        ASSERT_TRUE(
            PumpUntilStream([](auto& s) { return s.frames.size() == 1 && !s.written.empty(); }));
        EXPECT_EQ(manager->WriteSync(slot, query.Data(), query.Size()), query.Size());
        ASSERT_TRUE(
            PumpUntilStream([](auto& s) { return s.frames.size() == 2 && s.written.size() == 2; }));
        stream.With([&](CStreamRecorder& s) {
            for (const auto& frame : s.frames)
                EXPECT_TRUE(USB::WakeFrame::IsAnswer(frame));
            EXPECT_EQ(s.written[0],
                      (CStreamRecorder::Written{kSuccess, query.Size(), 77, sequence}));
            EXPECT_EQ(s.written[1].tag, 0u);  // the blocking write's completion, seen by the queue
            return 0;
        });

        // Event records, each 16 bytes, to the interrupt callback.
        std::array<uint8_t, 16> first{};
        first.fill(0xA1);
        std::array<uint8_t, 16> second{};
        second.fill(0xB2);
        instrument->RaiseEvent(first);
        instrument->RaiseEvent(second);
        ASSERT_TRUE(PumpUntilStream([](auto& s) { return s.interrupts.size() == 2; }));
        stream.With([&](CStreamRecorder& s) {
            EXPECT_EQ(s.interrupts[0], std::vector<uint8_t>(first.begin(), first.end()));
            EXPECT_EQ(s.interrupts[1], std::vector<uint8_t>(second.begin(), second.end()));
            EXPECT_TRUE(s.errors.empty());
            return 0;
        });

        manager->ClosePort(slot);
        EXPECT_FALSE(manager->IsOpen(slot));
        EXPECT_FALSE(instrument->IsEventRegistered());
        // Nothing of the session comes after it has closed.
        PumpFor(50ms);
        EXPECT_EQ(stream.With([](auto& s) { return s.frames.size(); }), 2u);
    }

    // Pulled while a read is in flight: the read fails, the device leaves and its stream closes.
    void ExpectPullingDuringAReadClosesTheStream()
    {
        const uint8_t slot = PlugOlder();
        ASSERT_TRUE(PumpUntilReports(1));
        manager->OpenPort(slot, stream, true);
        factory.Take();
        bus.Unplug(port);
        ASSERT_TRUE(PumpUntilReports(1));
        EXPECT_EQ(factory.Take(), (std::vector<CFactoryRecorder::Report>{
                                      {CFactoryRecorder::Kind::Removed, slot, {}}}));
        EXPECT_EQ(stream.With([](auto& s) { return s.closed; }), 1);
        EXPECT_FALSE(manager->IsSlotUsed(slot));
    }

    // A session just opened after one that left a transfer in flight: it asks and is answered,
    // and nothing of the last session's transfer reaches it, then it closes.
    void ExpectTheNewSessionAnsweredAlone(uint8_t slot)
    {
        const USB::WakeFrame query;
        EXPECT_EQ(manager->WriteSync(slot, query.Data(), query.Size()), query.Size());
        ASSERT_TRUE(PumpUntilStream([](auto& s) { return s.frames.size() == 1; }));
        PumpFor(50ms);
        stream.With([](CStreamRecorder& s) {
            EXPECT_EQ(s.frames.size(), 1u);
            EXPECT_TRUE(s.errors.empty()) << "the late completion was taken for the new session's";
            return 0;
        });
        manager->ClosePort(slot);
    }

    std::shared_ptr<CSimDriverInstrument> instrument;
    uint32_t port = 0;
};

}  // namespace Mirlo::Test
