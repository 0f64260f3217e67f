/*
 * Test fixture for the UI protocol. CUIRecorder routes every UI handler and the error hook into
 * its message log, and UIEndpointTest registers one recorder on a test port for each test and
 * unregisters it on teardown. Tests feed frames to the port and then inspect what the recorder
 * logged.
 */
#pragma once

#include "tests/protocol/MessageTestSupport.h"

#include "protocol/ui/UIBase.h"

#include <gtest/gtest.h>

namespace Kesta::Protocol::UI::Test {

using namespace Kesta::Port::Test;

// A UI endpoint that logs every handler call and every error.
class CUIRecorder : public CUIBase, public CMessageLog {
public:
    using CUIBase::CUIBase;

    void OnReqProgress(const CReqProgress& message) override { Take(message); }
    void OnReqText(const CReqText& message) override { Take(message); }
    void OnQryInfo(const CQryInfo& message) override { Take(message); }
    void OnReqEnd(const CReqEnd& message) override { Take(message); }
    void OnReqBegin(const CReqBegin& message) override { Take(message); }
    void OnRpyInfo(const CRpyInfo& message) override { Take(message); }
    void OnAckEnd(const CAckEnd& message) override { Take(message); }
    void OnAckBegin(const CAckBegin& message) override { Take(message); }
    void OnError(const Port::PortError& error) override { TakeError(error); }
};

class UIEndpointTest : public ::testing::Test {
protected:
    UIEndpointTest() { port.RegisterProtocol(&ui); }
    ~UIEndpointTest() override { port.UnregisterProtocol(&ui); }

    CFormTestPort port;
    // Built from the port's address; this works because port is declared first and members are
    // initialized in declaration order.
    CUIRecorder ui{&port};
};

}  // namespace Kesta::Protocol::UI::Test
