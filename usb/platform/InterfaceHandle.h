#pragma once

#include "usb/platform/Transfer.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace Mirlo::USB::Platform {

class CEventObject;

// Endpoint transfer types as USB numbers them.
enum class PipeType : uint8_t {
    Control = 0,
    Isochronous = 1,
    Bulk = 2,
    Interrupt = 3
};

struct PipeInfo {
    PipeType type;
    uint8_t id;  // the endpoint address; bit 7 set for IN
    uint16_t maximumPacketSize;

    bool IsIn() const { return (id & 0x80) != 0; }
};

struct PipeQuery {
    int32_t systemError = 0;
    std::vector<PipeInfo> pipes;  // the endpoints of alternate setting 0, in endpoint order
};

// The eight bytes that open a control transfer.
struct SetupPacket {
    uint8_t requestType;  // bit 7 set: device to host
    uint8_t request;
    uint16_t value;
    uint16_t index;
    uint16_t length;
};

// The setup as the wire carries it, little-endian.
inline std::array<uint8_t, 8> SetupBytes(const SetupPacket& setup)
{
    return {setup.requestType,
            setup.request,
            static_cast<uint8_t>(setup.value),
            static_cast<uint8_t>(setup.value >> 8),
            static_cast<uint8_t>(setup.index),
            static_cast<uint8_t>(setup.index >> 8),
            static_cast<uint8_t>(setup.length),
            static_cast<uint8_t>(setup.length >> 8)};
}

inline constexpr uint8_t kDeviceDescriptorType = 1;
inline constexpr uint8_t kStringDescriptorType = 3;

// An exclusively opened device interface. Every call may come from any thread; failures give the
// system's error number. Releasing the handle aborts every pipe; a device that has gone away
// fails every call.
class IInterfaceHandle {
public:
    virtual ~IInterfaceHandle() = default;

    virtual PipeQuery QueryPipes() = 0;

    // With the policy on, a write whose length is a multiple of the pipe's packet size ends with a
    // zero-length packet, so the device sees every write as one delimited transfer.
    virtual int32_t SetShortPacketTerminate(uint8_t pipeId, bool enabled) = 0;

    // A transfer on the pipe that the device has not completed within the limit ends with
    // TimedOutError(), counting what the device took by then; zero, the default, sets none. Holds
    // for the transfers started afterwards, asynchronous and blocking.
    virtual int32_t SetTransferTimeLimit(uint8_t pipeId, std::chrono::milliseconds limit) = 0;

    // A record for asynchronous transfers on this interface (see ITransfer).
    virtual std::unique_ptr<ITransfer> CreateTransfer(CEventObject& completion) = 0;

    // Returns once the device has taken the data, or the pipe was aborted, or the device left, or
    // the pipe's time limit ran out.
    virtual TransferResult WritePipe(uint8_t pipeId, std::span<const uint8_t> data) = 0;

    // Ends every transfer in flight on the pipe with an error; returns once each has completed.
    virtual int32_t AbortPipe(uint8_t pipeId) = 0;

    // A standard descriptor into the buffer; the result counts the bytes received.
    virtual TransferResult GetDescriptor(uint8_t type, uint8_t index, uint16_t language,
                                         std::span<uint8_t> buffer) = 0;

    // Control transfer on the default pipe: data holds setup.length bytes to send (OUT) or room
    // for them (IN).
    virtual TransferResult ControlTransfer(const SetupPacket& setup, std::span<uint8_t> data) = 0;
};

}  // namespace Mirlo::USB::Platform
