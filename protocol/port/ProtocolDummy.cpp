/*
 * One shared instance without a port fills the empty slots; its Dispatch discards every frame.
 */
#include "protocol/port/ProtocolDummy.h"

namespace Kesta::Port {

void CProtocolDummy::Dispatch(CBitStreamI&, const MsgHeader&) {}

CProtocolDummy& CProtocolDummy::Instance()
{
    static CProtocolDummy dummy;
    return dummy;
}

}  // namespace Kesta::Port
