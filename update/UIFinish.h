#pragma once

#include "protocol/ui/InfoMessages.h"

#include <array>
#include <cstdint>

namespace Mirlo::Protocol::UI {

// The display elements that the instrument reported; only the first `count` of them are valid.
using DisplayElements =
    std::array<Kesta::Protocol::UI::DisplayElement, Kesta::Protocol::UI::kMaxDisplayElements>;

// How the display client tells its owner that the instrument answered a request. failed is
// true when the answer carried a result other than 0. A time-out or a port error is not
// reported here: the client then only marks itself failed.
class IUIFinish {
public:
    // The instrument answered CReqBegin.
    virtual void AfterUIBegin(bool failed) = 0;
    // The instrument answered CReqEnd.
    virtual void AfterUIEnd(bool failed) = 0;
    // The instrument answered CQryInfo; on failure count is 0.
    virtual void OnInfoRecevied(bool failed, uint32_t count, const DisplayElements& elements) = 0;

    virtual ~IUIFinish() = default;
};

}  // namespace Mirlo::Protocol::UI
