// The control protocol's other requests, in the OS and in update mode.
#include "protocol/ctrl/CtrlBase.h"
#include "tests/sim/ScriptedHost.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

namespace Ctrl = Kesta::Protocol::Ctrl;
using Bytes = std::vector<uint8_t>;
using SimTest::CScriptedHost;
using SimTest::Outcome;

// Each test starts with the scripted host connected, and Protocols sends one protocol query and
// returns the raw reply body.
class SimControlTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(host.Connect(), Outcome{}); }

    Bytes Protocols()
    {
        Ctrl::CQryProtocol query(host.ctrl);
        return host.Ask(host.ctrl, query, Ctrl::CRpyProtocol::kId).body;
    }

    CScriptedHost host;
};

TEST_F(SimControlTest, ProtocolsFollowTheRunningFirmware)
{
    // In the OS the reply is a count of 1, followed by id 7 at version 0.
    EXPECT_EQ(Protocols(), (Bytes{1, 7, 0}));
    ASSERT_EQ(host.EnterUpdateMode(), Outcome{});
    // After the reboot into update mode, the same query lists three protocols instead of one.
    EXPECT_EQ(Protocols(), (Bytes{3, 2, 3, 6, 1, 7, 0}));  // count, then (id, version) ascending
}

TEST_F(SimControlTest, ReservedComponentsAreNotReported)
{
    // The two reserved components and component 9 are all expected to get result 3, with 0xFF in
    // every version byte.
    const uint8_t unknown[] = {Ctrl::kFirmwareReserved1, Ctrl::kFirmwareReserved2, 9};
    for (uint8_t component : unknown) {
        Ctrl::CQryVersionSpec query(host.ctrl);
        query.component = component;
        EXPECT_EQ(host.Ask(host.ctrl, query, Ctrl::CRpyVersionSpec::kId).body,
                  (Bytes{3, 0xFF, 0xFF, 0xFF, 0xFF}))
            << int{component};
    }
}

TEST_F(SimControlTest, SerialNumberIsSetAndBootIsNotAnswered)
{
    Ctrl::CReqSetSerial serial(host.ctrl);
    serial.serial = 424242;
    EXPECT_EQ(host.Ask(host.ctrl, serial, Ctrl::CAckSetSerial::kId).body, Bytes{0});
    EXPECT_EQ(host.instrument.GetIdentity().serialNumber, "424242");

    // The ctrl endpoint's received count is recorded first, so any reply to the boot request would
    // show up as growth.
    const size_t received = host.ctrl.received.size();
    Ctrl::CReqBoot boot(host.ctrl);
    boot.address = 0xC0000000;
    host.Tell(host.ctrl, boot);
    EXPECT_EQ(host.ctrl.received.size(), received);
    // Even with the boot request left unanswered, the port is still open afterwards.
    EXPECT_TRUE(host.port.IsOpen());
}

}  // namespace
