/*
 * Declares a recording IT endpoint and a gtest fixture that keeps one registered on a form test
 * port. Every request, acknowledgement, query and reply handler of CITBase hands the message to
 * the inherited CMessageLog through Take, and port errors go through TakeError. A test therefore
 * drives the port and then checks the log. The fixture builds a version 3 endpoint in its
 * constructor, and UseVersion swaps it for another version. The port only ever holds a raw pointer
 * to the current recorder.
 */
#pragma once

#include "tests/protocol/MessageTestSupport.h"

#include "protocol/it/ITBase.h"

#include <gtest/gtest.h>

#include <memory>

namespace Kesta::Protocol::IT::Test {

using namespace Kesta::Port::Test;

// An IT endpoint that logs every handler call and every error.
class CITRecorder : public CITBase, public CMessageLog {
public:
    using CITBase::CITBase;

    // No handler replies or changes state; each one only records what arrived.
    void OnReqIdentify(const CReqIdentify& message) override { Take(message); }
    void OnReqUpdRefChecksum(const CReqUpdRefChecksum& message) override { Take(message); }
    void OnReqChecksum(const CReqChecksum& message) override { Take(message); }
    void OnReqMemWrite(const CReqMemWrite& message) override { Take(message); }
    void OnReqMemDump(const CReqMemDump& message) override { Take(message); }
    void OnReqReset(const CReqReset& message) override { Take(message); }
    void OnReqErase(const CReqErase& message) override { Take(message); }
    void OnReqXfrEnd(const CReqXfrEnd& message) override { Take(message); }
    void OnReqXfrData(const CReqXfrData& message) override { Take(message); }
    void OnReqXfrBegin(const CReqXfrBegin& message) override { Take(message); }
    void OnQryInfo(const CQryInfo& message) override { Take(message); }
    void OnAckIdentify(const CAckIdentify& message) override { Take(message); }
    void OnAckUpdRefChecksum(const CAckUpdRefChecksum& message) override { Take(message); }
    void OnRpyChecksum(const CRpyChecksum& message) override { Take(message); }
    void OnAckMemWrite(const CAckMemWrite& message) override { Take(message); }
    void OnAckMemDump(const CAckMemDump& message) override { Take(message); }
    void OnAckReset(const CAckReset& message) override { Take(message); }
    void OnAckErase(const CAckErase& message) override { Take(message); }
    void OnAckXfrEnd(const CAckXfrEnd& message) override { Take(message); }
    void OnAckXfrData(const CAckXfrData& message) override { Take(message); }
    void OnAckXfrBegin(const CAckXfrBegin& message) override { Take(message); }
    void OnRpyInfo(const CRpyInfo& message) override { Take(message); }
    void OnError(const Port::PortError& error) override { TakeError(error); }
};

// Holds one registered IT endpoint, of version 3 unless a test asks for another.
class ITEndpointTest : public ::testing::Test {
protected:
    // Runs UseVersion, so a test that wants another version replaces this first endpoint rather
    // than adding a second one.
    ITEndpointTest() { UseVersion(3); }
    // Unregisters while both members still exist. The recorder is then destroyed before the port,
    // because members go in reverse declaration order.
    ~ITEndpointTest() override { port.UnregisterProtocol(it.get()); }

    CITRecorder& UseVersion(uint32_t version)
    {
        // The old recorder leaves the port's table before the assignment below frees it, so the
        // port never holds a pointer to a destroyed object.
        if (it)
            port.UnregisterProtocol(it.get());
        it = std::make_unique<CITRecorder>(&port, version);
        port.RegisterProtocol(it.get());
        return *it;
    }

    // Declared before the recorder because the recorder is constructed with its address and must
    // not outlive it.
    CFormTestPort port;
    std::unique_ptr<CITRecorder> it;
};

}  // namespace Kesta::Protocol::IT::Test
