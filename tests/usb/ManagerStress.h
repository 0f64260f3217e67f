#pragma once

#include "ManagerFixture.h"

#include "sim/hosted/SimLumaroDevice.h"
#include "tests/support/Frames.h"
#include "usb/USBException.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Mirlo::Test {

// A manager with two instruments open, each with a version query always in flight, and the bench
// that pulls them out and plugs them in again.
class StressTest : public ManagerTest {
protected:
    using Bytes = std::vector<uint8_t>;
    using Kind = CFactoryRecorder::Kind;

    static constexpr uint32_t kCtrl = 7;
    static constexpr uint32_t kQryVersion = 0;
    static constexpr uint32_t kRpyVersion = 1;

    // One instrument as the test drives it: a version query always in flight while it is open.
    struct Instrument {
        std::shared_ptr<USB::Platform::CSimLumaroDevice> device =
            std::make_shared<USB::Platform::CSimLumaroDevice>();
        uint32_t port = 0;
        uint8_t slot = 0xFF;
        std::unique_ptr<CStreamRecorder> stream;  // a fresh one for each opening
        size_t answered = 0;                      // answers of this opening taken so far
        std::map<int32_t, uint64_t> sent;         // sequence -> tag, of this opening
        uint64_t nextTag = 1;
        bool gone = false;  // unplugged, or writes fail: no more queries until it is back
    };

    explicit StressTest(const BackEndOverBus& overBus = {}) : ManagerTest(overBus) {}
    // The instruments' stream recorders go before the manager would close their slots.
    ~StressTest() override { manager.reset(); }

    void Send(Instrument& instrument)
    {
        try {
            const int32_t sequence =
                manager->WriteAsync(instrument.slot, query.data(),
                                    static_cast<uint32_t>(query.size()), instrument.nextTag);
            instrument.sent[sequence] = instrument.nextTag++;
        } catch (const USB::XUSBException& failure) {
            EXPECT_EQ(failure.GetResult().code, USB::USBResultCode::BulkWriteFailed);
            instrument.gone = true;
        }
    }

    // Takes the answers that came, each well-formed, and sends the next query.
    void Serve(Instrument& instrument)
    {
        if (!instrument.stream || instrument.gone)
            return;
        const std::vector<Bytes> frames = instrument.stream->With([&](auto& s) {
            return std::vector<Bytes>(s.frames.begin() + static_cast<long>(instrument.answered),
                                      s.frames.end());
        });
        for (const Bytes& frame : frames) {
            const auto parts = SplitFrame(frame);
            ASSERT_TRUE(parts && parts->protocolId == kCtrl && parts->msgId == kRpyVersion);
            ++instrument.answered;
            ++answers;
            Send(instrument);
        }
    }

    void Open(Instrument& instrument, uint8_t slot)
    {
        instrument.slot = slot;
        instrument.stream = std::make_unique<CStreamRecorder>();
        instrument.answered = 0;
        instrument.sent.clear();
        instrument.gone = false;
        manager->OpenPort(slot, *instrument.stream, true);
        Send(instrument);
    }

    // Every write completion of the opening matches a write that was started, with its tag; all
    // but one left pending when the cable came out succeeded.
    static void CheckWrites(const Instrument& instrument)
    {
        const auto written = instrument.stream->With([](auto& s) { return s.written; });
        size_t failed = 0;
        for (const CStreamRecorder::Written& write : written) {
            const auto sent = instrument.sent.find(write.sequence);
            ASSERT_NE(sent, instrument.sent.end());
            EXPECT_EQ(write.tag, sent->second);
            if (write.result.code == USB::USBResultCode::Success)
                EXPECT_EQ(write.bytes, query.size());
            else
                ++failed;
        }
        EXPECT_LE(failed, 1u);
        EXPECT_TRUE(instrument.stream->With([](auto& s) { return s.errors.empty(); }));
    }

    // Pumps the GUI thread, serving every open instrument, until done.
    bool Run(const std::function<bool()>& done)
    {
        return PumpEventsUntil(
            [&] {
                for (Instrument& instrument : instruments)
                    Serve(instrument);
                for (const CFactoryRecorder::Report& report : factory.Take())
                    Note(report);
                return done();
            },
            30s);
    }

    void Note(const CFactoryRecorder::Report& report)
    {
        for (Instrument& instrument : instruments) {
            if (report.kind == Kind::Arrived && instrument.slot == 0xFF &&
                manager->GetDeviceInfo(report.slot)->serialNumber == Serial(instrument)) {
                Open(instrument, report.slot);
                ++openings;
                return;
            }
            if (report.kind == Kind::Removed && instrument.slot == report.slot) {
                EXPECT_EQ(instrument.stream->With([](auto& s) { return s.closed; }), 1);
                CheckWrites(instrument);
                instrument.slot = 0xFF;
                return;
            }
        }
        ADD_FAILURE() << "unexpected report " << static_cast<int>(report.kind);
    }

    static std::string Serial(Instrument& instrument)
    {
        std::string serial;
        instrument.device->Inspect(
            [&](::Sim::CSimLumaro& lumaro) { serial = lumaro.GetIdentity().serialNumber; });
        return serial;
    }

    // Two instruments talk, a version query always in flight on each; in every round one of them
    // is pulled out with a query and the next read in flight and plugged in again, while the other
    // keeps talking.
    void TalkWhileInstrumentsComeAndGo(size_t rounds, size_t answersPerRound)
    {
        ::Sim::Config second;
        second.serialNumber = "20417004";
        instruments[1].device = std::make_shared<USB::Platform::CSimLumaroDevice>(second);
        for (Instrument& instrument : instruments)
            instrument.port = Plug(instrument.device);

        for (size_t round = 0; round < rounds; ++round) {
            SCOPED_TRACE(round);
            Instrument& leaving = instruments[round % instruments.size()];
            const size_t target = answers + answersPerRound;
            ASSERT_TRUE(
                Run([&] { return answers >= target && leaving.slot != 0xFF && !leaving.gone; }));

            // Out with a query and the next read in flight; the other instrument keeps talking.
            bus.Unplug(leaving.port);
            leaving.gone = true;
            ASSERT_TRUE(Run([&] { return leaving.slot == 0xFF; }));
            leaving.port = Plug(leaving.device);
        }
        ASSERT_TRUE(Run([&] {
            return std::ranges::all_of(instruments,
                                       [](const Instrument& i) { return i.slot != 0xFF; });
        }));
        EXPECT_GE(answers, rounds * answersPerRound);
        EXPECT_EQ(openings, instruments.size() + rounds);
        for (Instrument& instrument : instruments)
            manager->ClosePort(instrument.slot);
    }

    static inline const Bytes query = MakeFrame(kCtrl, 0, kQryVersion);
    std::array<Instrument, 2> instruments;
    size_t answers = 0;
    size_t openings = 0;
};

}  // namespace Mirlo::Test
