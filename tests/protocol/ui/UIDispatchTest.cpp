#include "UITestEndpoint.h"

#include <string>

namespace Kesta::Protocol::UI::Test {
namespace {

using UIDispatchTest = UIEndpointTest;

TEST_F(UIDispatchTest, OnlyVersion1AndKnownIdsAreHandled)
{
    CReqProgress progress(ui);
    const Bytes valid = Encode(progress);

    struct Case {
        const char* name;
        Bytes frame;
        bool handled;
    };
    const Case cases[] = {
        {"version 1", valid, true},
        {"version 0", WithVersion(valid, 0), false},
        {"version 2", WithVersion(valid, 2), false},
        {"id 8", WithMsgId(valid, 8), false},
        {"id 0xFFFFFFFF", WithMsgId(valid, 0xFFFFFFFF), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui.Clear();
        EXPECT_EQ(port.Receive(c.frame), 0u);
        EXPECT_EQ(ui.handled.size(), c.handled ? 1u : 0u);
        EXPECT_TRUE(ui.errors.empty());
    }
}

}  // namespace
}  // namespace Kesta::Protocol::UI::Test
