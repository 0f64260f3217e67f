#pragma once

#include "protocol/it/AckBase.h"
#include "protocol/port/BodyMsg.h"

namespace Kesta::Protocol::IT {

// The reset and identify requests and their acknowledgements.

class CReqReset : public Port::CEmptyMsg<10> {
public:
    using CEmptyMsg::CEmptyMsg;
};

class CAckReset : public CAck<11> {
public:
    using CAck::CAck;
};

class CReqIdentify : public Port::CEmptyMsg<20> {
public:
    using CEmptyMsg::CEmptyMsg;
};

class CAckIdentify : public CAck<21> {
public:
    using CAck::CAck;
};

}  // namespace Kesta::Protocol::IT
