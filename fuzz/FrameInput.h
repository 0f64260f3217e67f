#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace Fuzz {

// The frame target's input: a settings byte, then steps, each a big-endian u16 length and that
// many bytes (the last step takes what is left). A step of two bytes or more is one transfer
// received from the instrument; an empty step is a press of Update; a step of one byte is an
// event on the instrument's side (FrameEvent, by the byte's value modulo 4).
struct FrameSettings {
    bool sevenBit = false;  // bit 0: bodies in the 7-bit form
    uint8_t itVersion =
        0;  // bits 1 to 3: the version of the image-transfer client beside the engine
    bool useDisplay = false;  // bit 4: that client uses the instrument's display
    // Bit 5: transfers arrive as they are. Otherwise a transfer of a frame's size or more gets
    // its length field and CRC made right, so that mutations reach the bodies.
    bool raw = false;

    static FrameSettings FromByte(uint8_t byte);
    uint8_t ToByte() const;
};

enum class FrameEvent : uint8_t {
    EngineTimeout = 0,     // the engine's reply time-out fires
    TransferTimeouts = 1,  // those of the image-transfer clients fire
    Replug = 2,            // the instrument leaves the bus and comes back
    ReadFailed = 3,        // a bulk read fails, as when the instrument drops off
};

struct FrameStep {
    enum class Kind {
        Transfer,
        PressUpdate,
        Event
    } kind = Kind::Transfer;
    std::vector<uint8_t> transfer;
    FrameEvent event = FrameEvent::EngineTimeout;

    static FrameStep Received(std::vector<uint8_t> bytes)
    {
        return {Kind::Transfer, std::move(bytes), FrameEvent::EngineTimeout};
    }
    static FrameStep Update() { return {Kind::PressUpdate, {}, FrameEvent::EngineTimeout}; }
    static FrameStep On(FrameEvent event) { return {Kind::Event, {}, event}; }
};

struct FrameInput {
    FrameSettings settings;
    std::vector<FrameStep> steps;

    static FrameInput Read(std::span<const uint8_t> data);
    // The input that Read gives this back; transfers are written as they are.
    std::vector<uint8_t> Write() const;
};

}  // namespace Fuzz
