#pragma once

#include "usb/platform/Transfer.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace Fuzz {

// The device query target's input: the device's answers to the control transfers of the query,
// in the order in which they are asked. Each answer is a length byte and that many bytes; the
// length kStall stands for a transfer that fails instead. Past the end every transfer fails.
class CAnswerTape {
public:
    static constexpr uint8_t kStall = 0xFF;

    explicit CAnswerTape(std::span<const uint8_t> tape) : m_rest(tape) {}

    // The next answer, into the buffer: cut to the buffer's size, as a transfer is.
    Mirlo::USB::Platform::TransferResult Next(std::span<uint8_t> buffer);

    // Appends an answer to a tape; none is a failed transfer. An answer is at most 254 bytes.
    static void Append(std::vector<uint8_t>& tape,
                       const std::optional<std::vector<uint8_t>>& answer);

private:
    std::span<const uint8_t> m_rest;
};

}  // namespace Fuzz
