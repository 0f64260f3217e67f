#pragma once

#include "fuzz/FuzzPort.h"
#include "fuzz/QuietWindow.h"
#include "protocol/port/BitStream.h"
#include "update/ITProtocol.h"
#include "update/UIProtocol.h"
#include "update/UpdateEngine.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Fuzz::Seeds {

// The frame that a message writes of itself after fill has set its fields.
template <typename Message, typename Fill>
std::vector<uint8_t> Encode(Kesta::Port::CProtocolBase& protocol, Fill fill)
{
    Message message(protocol);
    fill(message);
    std::vector<uint8_t> frame(1 << 17);
    Kesta::CBitStreamO stream(frame.data(), static_cast<uint32_t>(frame.size() * 8));
    frame.resize(message.Write(stream));
    return frame;
}

template <typename Message>
std::vector<uint8_t> Encode(Kesta::Port::CProtocolBase& protocol)
{
    return Encode<Message>(protocol, [](Message&) {});
}

struct NamedFrame {
    std::string name;  // the message's class
    std::vector<uint8_t> frame;
};

// The endpoints of the three protocols on a port of one body form, as the writers of the frames
// that the instrument sends them; the IT endpoint of the given version.
class CFrameWriter {
public:
    CFrameWriter(bool sevenBit, uint32_t itVersion);

    Kesta::Port::CProtocolBase& Ctrl() { return m_ctrl; }
    Kesta::Port::CProtocolBase& IT() { return m_it; }
    Kesta::Port::CProtocolBase& UI() { return m_ui; }

    // Every message of each set, its fields set to what an instrument in update mode would
    // send: the IT endpoint's version in CRpyProtocol, one flash region of 64 sectors of 64 KiB,
    // a display with a text line.
    std::vector<NamedFrame> CtrlFrames();
    std::vector<NamedFrame> ITFrames();
    std::vector<NamedFrame> UIFrames();

private:
    CFuzzPort m_port;
    CQuietWindow m_window;
    CUpdateEngine m_ctrl;
    std::vector<uint8_t> m_txBuffer;
    CITProtocol m_it;
    Mirlo::Protocol::UI::CUIProtocol m_ui;
};

}  // namespace Fuzz::Seeds
