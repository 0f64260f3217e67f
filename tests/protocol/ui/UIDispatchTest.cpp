/*
 * Checks that the UI endpoint handles a progress request only when its frame says version 1 and
 * carries a known message id. Frames with version 0 or 2, or with ids 8 or 0xFFFFFFFF, are
 * expected to be filtered out.
 */
#include "UITestEndpoint.h"

namespace Kesta::Protocol::UI::Test {
namespace {

using UIDispatchTest = UIEndpointTest;

TEST_F(UIDispatchTest, OnlyVersion1AndKnownIdsAreHandled)
{
    CReqProgress progress(ui);
    const Bytes valid = Encode(progress);

    // Each case changes one header field of the same valid encoding, so any rejection can come
    // only from that field.
    ExpectFiltered(port, ui,
                   {
                       {"version 1", valid, true},
                       {"version 0", WithVersion(valid, 0), false},
                       {"version 2", WithVersion(valid, 2), false},
                       {"id 8", WithMsgId(valid, 8), false},
                       {"id 0xFFFFFFFF", WithMsgId(valid, 0xFFFFFFFF), false},
                   });
}

}  // namespace
}  // namespace Kesta::Protocol::UI::Test
