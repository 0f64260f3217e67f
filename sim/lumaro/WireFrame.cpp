/*
 * Keeps a frame's bytes untouched and reads its header fields out for matching. The header is read
 * only when the frame holds at least kHeaderSize bytes, and its leading length word is skipped; a
 * shorter frame keeps zeros.
 */
#include "sim/lumaro/WireFrame.h"

#include "protocol/port/BitStream.h"
#include "protocol/port/PortUSBBase.h"

namespace Sim {

WireFrame DecodeWireFrame(Direction direction, std::vector<uint8_t> bytes)
{
    WireFrame frame{direction, 0, 0, 0, std::move(bytes)};
    if (frame.bytes.size() >= Kesta::Port::CPortUSBBase::kHeaderSize) {
        Kesta::CBitStreamI header(frame.bytes.data(), Kesta::Port::CPortUSBBase::kHeaderSize * 8);
        header.ReadU32();  // length
        frame.protocolId = header.ReadU32();
        frame.version = header.ReadU32();
        frame.msgId = header.ReadU32();
    }
    return frame;
}

}  // namespace Sim
