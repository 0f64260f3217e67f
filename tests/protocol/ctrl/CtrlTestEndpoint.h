/*
 * Provides the fixture for the Ctrl tests. CCtrlRecorder logs every CCtrlBase handler call and
 * OnError into CMessageLog. CtrlEndpointTest registers it on a CFormTestPort for the test's
 * lifetime, so frames passed to port.Receive reach its log.
 */
#pragma once

#include "tests/protocol/MessageTestSupport.h"

#include "protocol/ctrl/CtrlBase.h"

#include <gtest/gtest.h>

namespace Kesta::Protocol::Ctrl::Test {

using namespace Kesta::Port::Test;

// A Ctrl endpoint that logs every handler call and every error.
class CCtrlRecorder : public CCtrlBase, public CMessageLog {
public:
    using CCtrlBase::CCtrlBase;

    void OnReqSetSerial(const CReqSetSerial& message) override { Take(message); }
    void OnQryVersionSpec(const CQryVersionSpec& message) override { Take(message); }
    void OnReqBoot(const CReqBoot& message) override { Take(message); }
    void OnReqReboot(const CReqReboot& message) override { Take(message); }
    void OnQryProtocol(const CQryProtocol& message) override { Take(message); }
    void OnQryVersion(const CQryVersion& message) override { Take(message); }
    void OnAckSetSerial(const CAckSetSerial& message) override { Take(message); }
    void OnRpyVersionSpec(const CRpyVersionSpec& message) override { Take(message); }
    void OnRpyProtocol(const CRpyProtocol& message) override { Take(message); }
    void OnRpyVersion(const CRpyVersion& message) override { Take(message); }
    void OnError(const Port::PortError& error) override { TakeError(error); }
};

class CtrlEndpointTest : public ::testing::Test {
protected:
    // Registration happens in the constructor and removal in the destructor, so the port never
    // holds the endpoint past its lifetime.
    CtrlEndpointTest() { port.RegisterProtocol(&ctrl); }
    ~CtrlEndpointTest() override { port.UnregisterProtocol(&ctrl); }

    // Declared before ctrl, so the port exists when ctrl takes its address and outlives ctrl
    // during destruction.
    CFormTestPort port;
    CCtrlRecorder ctrl{&port};
};

}  // namespace Kesta::Protocol::Ctrl::Test
