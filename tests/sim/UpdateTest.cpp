// A whole update at the message level, and the flash rules that make a bad transfer fail.
#include "package/ByteSum16.h"
#include "protocol/it/ITBase.h"
#include "sim/lumaro/FlashPackage.h"
#include "sim/lumaro/Results.h"
#include "tests/sim/ScriptedHost.h"
#include "tools/builder/Damage.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

namespace IT = Kesta::Protocol::IT;
using SimTest::CScriptedHost;
using SimTest::Outcome;
using SimTest::UpdatePackage;
using Why = Outcome::Why;

// The OS the simulated instrument holds before any update. The factory image built from it is
// still in flash after a refused transfer, and it is still installed after a damaged image.
constexpr Sim::FirmwareVersion kFactoryOs{160, 2900};
// The version and build the update package carries. After a good update, both GetInstalledOs and
// the port's device record report them.
constexpr Sim::FirmwareVersion kPackageOs{166, 2934};

// Counts the matching frames in everything the instrument's wire log holds.
size_t CountFrames(const Sim::CSimLumaro& instrument, Sim::Direction direction, uint32_t protocolId,
                   uint32_t msgId)
{
    return std::ranges::count_if(instrument.GetWire(), [&](const Sim::WireFrame& frame) {
        return frame.direction == direction && frame.protocolId == protocolId &&
               frame.msgId == msgId;
    });
}

// The size check comes first, so first() is never asked for more bytes than the flash holds; a
// flash shorter than contents gives false.
bool StartsWith(std::span<const uint8_t> flash, std::span<const uint8_t> contents)
{
    return flash.size() >= contents.size() &&
           std::ranges::equal(flash.first(contents.size()), contents);
}

TEST(SimUpdateTest, WholeUpdateWritesThePackageAndBootsItsOs)
{
    CScriptedHost host;
    const auto& package = UpdatePackage();
    // The test stops here unless the whole update gives the empty Outcome, so the checks below
    // never read a half-done update.
    ASSERT_EQ(host.RunUpdate(package), Outcome{});

    const Sim::CSimLumaro& instrument = host.instrument;
    const auto flash = instrument.GetFlash().GetBytes();
    EXPECT_TRUE(StartsWith(flash, package)) << "flash differs from the package";
    // 62 sectors of 65,536 bytes end at byte 4,063,232. Each byte between the package's end and
    // there was erased and never written, so it must read 0xFF.
    const size_t erasedEnd = 62 * size_t{65536};  // the sectors the package needs
    EXPECT_TRUE(std::all_of(flash.begin() + static_cast<ptrdiff_t>(package.size()),
                            flash.begin() + static_cast<ptrdiff_t>(erasedEnd),
                            [](uint8_t byte) { return byte == 0xFF; }));

    EXPECT_EQ(instrument.GetInstalledOs(), kPackageOs);
    // Exactly two reboots of the simulated instrument happen in one whole update.
    EXPECT_EQ(instrument.GetRebootCount(), 2u);
    const auto device = host.port.GetDeviceInfo();
    // Run mode 0, with the package's version and build, is what the port's device record must show
    // at the end.
    EXPECT_EQ(device.runMode, 0);
    EXPECT_EQ(device.firmwareVersion, 166);
    EXPECT_EQ(device.firmwareBuild, 2934);

    // One acknowledgement per request on the wire.
    using Sim::Direction;
    constexpr uint32_t kIT = IT::CITBase::kProtocolId;
    // The 62 erase requests match the 62 sectors checked above, and each is answered by one
    // acknowledgement.
    EXPECT_EQ(CountFrames(instrument, Direction::FromHost, kIT, IT::CReqErase::kId), 62u);
    EXPECT_EQ(CountFrames(instrument, Direction::ToHost, kIT, IT::CAckErase::kId), 62u);
    // Every data request is acknowledged once; none is lost or repeated.
    EXPECT_EQ(CountFrames(instrument, Direction::FromHost, kIT, IT::CReqXfrData::kId), 83u);
    EXPECT_EQ(CountFrames(instrument, Direction::ToHost, kIT, IT::CAckXfrData::kId), 83u);
    EXPECT_EQ(CountFrames(instrument, Direction::ToHost, kIT, IT::CAckXfrEnd::kId), 1u);

    const Sim::DisplayModel& display = instrument.GetDisplay();
    EXPECT_TRUE(display.begun);
    EXPECT_TRUE(display.ended);
    // The last text and a progress of 100 show that the final data step was reported on the
    // display.
    EXPECT_EQ(display.lastText, "Receiving...");
    EXPECT_EQ(display.lastProgress, 100);
}

// In update mode, its flash described, nothing erased yet.
class SimFlashRulesTest : public ::testing::Test {
protected:
    // Each rule test starts from PrepareTransfer; if it fails, the test body does not run.
    void SetUp() override { ASSERT_EQ(host.PrepareTransfer(), Outcome{}); }

    CScriptedHost host;
};

TEST_F(SimFlashRulesTest, DataIntoUnerasedFlashIsRefusedAndWritesNothing)
{
    // Without an erase, the first data request is refused with kResultNotErased, and the Outcome
    // names the IT protocol and that request.
    EXPECT_EQ(host.Transfer(UpdatePackage()),
              (Outcome{Why::Refused, IT::CITBase::kProtocolId, IT::CReqXfrData::kId,
                       Sim::kResultNotErased}));
    // The factory image still starts the flash, so the refused request wrote nothing.
    EXPECT_TRUE(StartsWith(host.instrument.GetFlash().GetBytes(), Sim::FactoryPackage(kFactoryOs)));
}

TEST_F(SimFlashRulesTest, WrongChecksumFailsTheTransferEnd)
{
    const auto& package = SimTest::SmallPackage();
    const auto size = static_cast<uint32_t>(package.size());
    // One more than the true 16-bit byte sum never matches it; the cast wraps 0xFFFF to 0x0000,
    // which still differs.
    const auto wrong = static_cast<uint16_t>(ByteSum16(package.data(), size, 0) + 1);
    ASSERT_EQ(host.Erase(size), Outcome{});
    // The data itself goes through; only the end request, which carries the sum, is refused.
    EXPECT_EQ(host.Transfer(package, wrong),
              (Outcome{Why::Refused, IT::CITBase::kProtocolId, IT::CReqXfrEnd::kId,
                       Sim::kResultChecksumMismatch}));
}

TEST_F(SimFlashRulesTest, CorruptImageInFlashKeepsTheOldOs)
{
    // The damage is to a section checksum inside the image, not to the sum over the bytes sent.
    const auto damaged =
        PackageBuilder::BuildDamaged(SimTest::SmallPlan(), PackageBuilder::Damage::SectionChecksum);
    ASSERT_EQ(host.Erase(static_cast<uint32_t>(damaged.size())), Outcome{});
    ASSERT_EQ(host.Transfer(damaged), Outcome{});  // the sum covers what was sent
    ASSERT_EQ(host.EndDisplay(), Outcome{});
    // The reboot still succeeds as a step, even though the image in flash is bad.
    ASSERT_EQ(host.RebootToOs(), Outcome{});

    // The damaged bytes stay in flash, yet both the instrument and the port's record keep the
    // factory OS.
    EXPECT_TRUE(StartsWith(host.instrument.GetFlash().GetBytes(), damaged));
    EXPECT_EQ(host.instrument.GetInstalledOs(), kFactoryOs);
    EXPECT_EQ(host.port.GetDeviceInfo().firmwareVersion, kFactoryOs.version);
    EXPECT_EQ(host.port.GetDeviceInfo().firmwareBuild, kFactoryOs.build);
}

}  // namespace
