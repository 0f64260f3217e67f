#pragma once

#include "protocol/port/BitStream.h"
#include "protocol/port/MsgBase.h"
#include "protocol/port/PortUSBBase.h"
#include "protocol/port/ProtocolBase.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Kesta::Port::Test {

// A USB-framed port whose transport only records what it was asked to send.
class CTestPort : public CPortUSBBase {
public:
    uint32_t SendSync(CProtocolBase* protocol, CBitStreamO& stream) override
    {
        Record(protocol, stream);
        return 0;
    }
    uint32_t Send(CProtocolBase* protocol, CBitStreamO& stream) override
    {
        Record(protocol, stream);
        return static_cast<uint32_t>(sent.size());
    }
    uint32_t GetMaxMessageSize() const override { return 49152; }
    std::string GetPortErrorText(const PortError& error) const override
    {
        return "transport error " + std::to_string(error.code) + "/" + std::to_string(error.detail);
    }

    std::vector<std::vector<uint8_t>> sent;

private:
    void Record(CProtocolBase*, CBitStreamO& stream)
    {
        const uint8_t* begin = stream.GetBuffer();
        sent.emplace_back(begin, begin + stream.GetBitPos() / 8);
    }
};

// Writes and reads a message id and a body of plain bytes; reads as many bytes as the frame's
// body holds.
class CTestMessage : public CMsgBase {
public:
    CTestMessage(CProtocolBase& protocol, uint32_t id = 0, std::vector<uint8_t> body = {})
        : CMsgBase(protocol)
        , msgId(id)
        , bytes(std::move(body))
    {
    }

    uint32_t Write(CBitStreamO& stream) override
    {
        sevenBitReported = true;
        WriteHeader(stream, msgId, sevenBitReported);
        for (uint8_t byte : bytes)
            stream.WriteU8(byte);
        WriteTrailer(stream);
        return stream.GetBitPos() / 8;
    }

    uint32_t Read(CBitStreamI& stream) override
    {
        ReadHeader(stream, &header);
        bytes.clear();
        for (uint32_t i = 0; i < header.bodyLength; ++i)
            bytes.push_back(stream.ReadU8());
        ReadTrailer(stream);
        return stream.GetBitPos() / 8;
    }

    uint32_t msgId;
    std::vector<uint8_t> bytes;
    MsgHeader header;
    bool sevenBitReported = true;
};

// A protocol of any id that decodes every frame as a CTestMessage and logs every call, with
// its id, into a log that several protocols may share.
class CRecordingProtocol : public CProtocolBase {
public:
    CRecordingProtocol(CPortBase* port, uint32_t id, uint32_t version,
                       std::vector<std::string>* log)
        : CProtocolBase(port, version)
        , m_id(id)
        , m_log(log)
    {
    }

    void Dispatch(CBitStreamI& stream, const MsgHeader& header) override
    {
        CTestMessage message(*this);
        message.Read(stream);
        received.push_back(message);
        Note("Dispatch msg " + std::to_string(header.msgId));
    }
    void OnPortOpen() override { Note("Open"); }
    void OnPortClose() override { Note("Close"); }
    void OnError(const PortError& error) override { Note("Error " + std::to_string(error.code)); }
    void OnSent(uint32_t sequence) override { Note("Sent " + std::to_string(sequence)); }
    uint32_t GetProtocolId() const override { return m_id; }

    std::vector<CTestMessage> received;

private:
    void Note(const std::string& what)
    {
        if (m_log != nullptr)
            m_log->push_back(std::to_string(m_id) + ": " + what);
    }

    uint32_t m_id;
    std::vector<std::string>* m_log;
};

}  // namespace Kesta::Port::Test
