/*
 * Checks that the Ctrl endpoint handles only frames whose header says version 0 with a known id.
 * Altered, resealed copies of a valid frame must be dropped with no handler call and no error.
 */
#include "CtrlTestEndpoint.h"

namespace Kesta::Protocol::Ctrl::Test {
namespace {

using CtrlDispatchTest = CtrlEndpointTest;

TEST_F(CtrlDispatchTest, OnlyVersion0AndKnownIdsAreHandled)
{
    CQryVersionSpec query(ctrl);
    query.component = kFirmwareOS;
    const Bytes valid = Encode(query);

    ExpectFiltered(port, ctrl,
                   {
                       {"version 0", valid, true},
                       {"version 1", WithVersion(valid, 1), false},
                       {"id 10", WithMsgId(valid, 10), false},
                       {"id 0xFFFFFFFF", WithMsgId(valid, 0xFFFFFFFF), false},
                   });
}

}  // namespace
}  // namespace Kesta::Protocol::Ctrl::Test
