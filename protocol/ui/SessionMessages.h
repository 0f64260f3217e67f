#pragma once

#include "protocol/ui/SimpleMessages.h"

namespace Kesta::Protocol::UI {

// Begins and ends the computer's use of the instrument's display; each is answered by its
// acknowledgement.

class CReqBegin : public CEmptyMsg<0> {
public:
    using CEmptyMsg::CEmptyMsg;
};

class CAckBegin : public CResultMsg<1> {
public:
    using CResultMsg::CResultMsg;
};

class CReqEnd : public CEmptyMsg<2> {
public:
    using CEmptyMsg::CEmptyMsg;
};

class CAckEnd : public CResultMsg<3> {
public:
    using CResultMsg::CResultMsg;
};

}  // namespace Kesta::Protocol::UI
