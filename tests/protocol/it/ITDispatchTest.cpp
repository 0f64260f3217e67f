/*
 * Checks that the IT endpoint handles a valid CReqXfrEnd frame for header versions 0 to 4. It must
 * silently drop version 5, version 0xFFFFFFFF, and ids 22 and 0xFFFFFFFF, which lie past the 0 to
 * 21 range.
 */
#include "ITTestEndpoint.h"

#include <string>

namespace Kesta::Protocol::IT::Test {
namespace {

using ITDispatchTest = ITEndpointTest;

TEST_F(ITDispatchTest, VersionsUpTo4AndKnownIdsAreHandled)
{
    CReqXfrEnd request(*it);
    request.checksum = 0x1234;
    const Bytes valid = Encode(request);

    std::vector<FilterCase> cases;
    for (uint32_t version : {0u, 1u, 2u, 3u, 4u, 5u, 0xFFFFFFFFu})
        cases.push_back(
            {"version " + std::to_string(version), WithVersion(valid, version), version <= 4});
    cases.push_back({"id 22", WithMsgId(valid, 22), false});
    cases.push_back({"id 0xFFFFFFFF", WithMsgId(valid, 0xFFFFFFFF), false});

    ExpectFiltered(port, *it, cases);
}

}  // namespace
}  // namespace Kesta::Protocol::IT::Test
