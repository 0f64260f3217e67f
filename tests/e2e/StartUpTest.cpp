#include "tests/e2e/UpdaterOnBench.h"

#include "sim/bus/SimErrors.h"
#include "sim/older/SimDriverInstrument.h"
#include "usb/USBResult.h"
#include "usb/ids/DeviceIds.h"

#include <wx/button.h>
#include <wx/msgdlg.h>

// What the window shows before any update: the package it carries, the instrument it finds, and
// what stands in the way.

TEST_F(UpdaterTest, WithoutThePackageSaysSoAndRefusesTheUpdate)
{
    CModalAnswers noQuestions;
    Start("normal", false);
    EXPECT_EQ(log.statuses, Strings{"ERROR: No OS resource! Please contact Kelvra Keyboards."});
    EXPECT_EQ(OSLabel(), "v6.66");
    EXPECT_FALSE(Button()->IsEnabled());

    // The engine enables the button once it knows the instrument, then refuses the update.
    ASSERT_TRUE(WaitUntilUpdateEnabled());
    EXPECT_EQ(log.statuses.back(), "Your current OS is v1.60.");
    ASSERT_TRUE(Update());
    EXPECT_EQ(log.statuses.back(), "ERROR: CAB-file header is invalid.");
    EXPECT_FALSE(Button()->IsEnabled());
    EXPECT_EQ(OSLabel(), "v6.66");
    EXPECT_EQ(Reboots(), 0u);
}

// A package that is not the one the program was built with, by a single byte anywhere, is never
// sent: the window says it is damaged, shows no OS version of it, and leaves the Lumaro alone.
TEST_F(UpdaterTest, WithADamagedPackageSaysSoAndNeverUpdates)
{
    const std::vector<uint8_t>& carried = CarriedPackage();
    const size_t positions[] = {0, carried.size() / 3, carried.size() - 1};
    // Each outlives the window that carries it.
    std::vector<std::vector<uint8_t>> packages(std::size(positions), carried);
    for (size_t i = 0; i < std::size(positions); ++i) {
        const size_t at = positions[i];
        SCOPED_TRACE(at);
        std::vector<uint8_t>& damaged = packages[i];
        damaged[at] ^= 0x80;
        log.statuses.clear();
        const int opened = seen.portsOpened;
        StartCarrying("normal", damaged);
        EXPECT_EQ(log.statuses,
                  Strings{"ERROR: The OS resource is damaged! Please contact Kelvra Keyboards."});
        // Connected, where an engine would ask the instrument at once; the instant instrument
        // would have answered within the pause.
        ASSERT_TRUE(WaitForMore(seen.portsOpened, opened));
        PumpFor(300ms);
        EXPECT_EQ(log.statuses.size(), 1u);
        EXPECT_EQ(OSLabel(), "v6.66");
        EXPECT_FALSE(Button()->IsEnabled());
        EXPECT_EQ(Reboots(), 0u);
        EXPECT_EQ(InstalledOs(), (Sim::FirmwareVersion{160, 2900}));
    }
}

// Another application holds the instrument: the user is warned once for each time the port finds
// it so, not at each of the port's retries; once it is free and plugged in again, it connects.
TEST_F(UpdaterTest, WarnsOncePerRefusalWhileAnotherApplicationHoldsTheLumaro)
{
    CModalAnswers user({wxID_OK, wxID_OK});
    int retries = seen.portRetries;
    Start("busy");
    ASSERT_TRUE(PumpUntil([&] { return user.Questions().size() == 1; }));
    ASSERT_TRUE(WaitForMore(seen.portRetries, retries));
    EXPECT_EQ(user.Questions().size(), 1u);
    EXPECT_EQ(seen.accessDenied, 1);
    const CModalAnswers::Question& warning = user.Questions()[0];
    EXPECT_EQ(warning.caption, "Unable To Contact Lumaro");
    EXPECT_EQ(warning.message, "Unable to contact the Lumaro connected to the USB-port. The "
                               "instrument appears to be in use by another "
                               "application.\n\nPlease make sure that you have no other Kelvra "
                               "applications running, then re-connect "
                               "instrument or restart this application.");
    EXPECT_EQ(warning.style & (wxOK | wxCANCEL | wxYES_NO | wxICON_MASK), wxOK | wxICON_WARNING);
    EXPECT_FALSE(Button()->IsEnabled());

    // Reconnected while still held: one more refusal, one more warning.
    retries = seen.portRetries;
    Reconnect();
    ASSERT_TRUE(PumpUntil([&] { return user.Questions().size() == 2; }));
    ASSERT_TRUE(WaitForMore(seen.portRetries, retries));
    EXPECT_EQ(user.Questions().size(), 2u);
    EXPECT_EQ(seen.accessDenied, 2);

    bench->GetBus().SetHeldByAnotherApplication(bench->GetPort(), false);
    Reconnect();
    ASSERT_TRUE(WaitUntilUpdateEnabled());
    EXPECT_EQ(log.statuses.back(), "Your current OS is v1.60.");
}

// A failure of the device scan reaches the status line with the USB layer's text; the next scan,
// after the next device change, finds the instrument.
TEST_F(UpdaterTest, ShowsTheTextOfAUSBFailure)
{
    Start();
    bench->GetBus().FailEnumeration(Mirlo::USB::Ids::kWinUsbInterfaceClass,
                                    Mirlo::USB::Platform::SimErrors::kIoError);
    const std::string failure =
        Mirlo::USB::GetResultText({Mirlo::USB::USBResultCode::BuildDeviceListFailed,
                                   Mirlo::USB::Platform::SimErrors::kIoError});
    ASSERT_TRUE(WaitForStatus(failure, 5s));
    EXPECT_FALSE(Button()->IsEnabled());

    Unplug();
    PlugIn();
    ASSERT_TRUE(WaitUntilUpdateEnabled());
    EXPECT_EQ(log.statuses.back(), "Your current OS is v1.60.");
}

// The maker's older instruments are found and asked on the same bus, but the window offers only
// the Lumaro.
TEST_F(UpdaterTest, OffersNothingForAnOlderInstrumentOfTheMaker)
{
    Start();
    ASSERT_TRUE(WaitUntilUpdateEnabled());
    Unplug();
    ASSERT_TRUE(PumpUntil([&] { return !Button()->IsEnabled(); }));
    PumpFor(500ms);
    const size_t shown = log.statuses.size();

    const int arrived = seen.devicesArrived;
    bench->GetBus().Plug(std::make_shared<Mirlo::USB::Platform::CSimDriverInstrument>(),
                         Mirlo::USB::Ids::kQuorraInterfaceClass);
    ASSERT_TRUE(WaitForMore(seen.devicesArrived, arrived));
    EXPECT_EQ(log.StatusesSince(shown), Strings{});
    EXPECT_FALSE(Button()->IsEnabled());

    PlugIn();
    ASSERT_TRUE(WaitUntilUpdateEnabled());
    EXPECT_EQ(log.statuses.back(), "Your current OS is v1.60.");
}
