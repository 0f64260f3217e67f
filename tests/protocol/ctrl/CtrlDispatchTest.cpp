#include "CtrlTestEndpoint.h"

namespace Kesta::Protocol::Ctrl::Test {
namespace {

using CtrlDispatchTest = CtrlEndpointTest;

TEST_F(CtrlDispatchTest, OnlyVersion0AndKnownIdsAreHandled)
{
    CQryVersionSpec query(ctrl);
    query.component = kFirmwareOS;
    const Bytes valid = Encode(query);

    struct Case {
        const char* name;
        Bytes frame;
        bool handled;
    };
    const Case cases[] = {
        {"version 0", valid, true},
        {"version 1", WithVersion(valid, 1), false},
        {"id 10", WithMsgId(valid, 10), false},
        {"id 0xFFFFFFFF", WithMsgId(valid, 0xFFFFFFFF), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ctrl.Clear();
        EXPECT_EQ(port.Receive(c.frame), 0u);
        EXPECT_EQ(ctrl.handled.size(), c.handled ? 1u : 0u);
        EXPECT_TRUE(ctrl.errors.empty());
    }
}

}  // namespace
}  // namespace Kesta::Protocol::Ctrl::Test
