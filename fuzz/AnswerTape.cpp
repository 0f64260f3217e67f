/*
 * Plays back a byte tape of answers as control transfer results, and builds such tapes one answer
 * at a time.
 */
#include "fuzz/AnswerTape.h"

#include <algorithm>
#include <stdexcept>

namespace Fuzz {

namespace {

// The query tells a failed transfer only from one that succeeded.
constexpr int32_t kFailed = 1;

}  // namespace

Mirlo::USB::Platform::TransferResult CAnswerTape::Next(std::span<uint8_t> buffer)
{
    // A stall byte is used up; an empty tape stays empty and fails every later transfer.
    if (m_rest.empty() || m_rest[0] == kStall) {
        m_rest = m_rest.empty() ? m_rest : m_rest.subspan(1);
        return {0, kFailed};
    }
    // A length past the tape's end is cut: the tape 5, 1, 2 answers 1, 2 and is then empty.
    const size_t length = std::min<size_t>(m_rest[0], m_rest.size() - 1);
    const auto answer = m_rest.subspan(1, length);
    m_rest = m_rest.subspan(1 + length);
    // Bytes beyond the buffer are dropped, not kept for the next transfer.
    const size_t taken = std::min(answer.size(), buffer.size());
    std::copy_n(answer.begin(), taken, buffer.begin());
    return {static_cast<uint32_t>(taken), 0};
}

void CAnswerTape::Append(std::vector<uint8_t>& tape,
                         const std::optional<std::vector<uint8_t>>& answer)
{
    if (!answer) {
        tape.push_back(kStall);
        return;
    }
    // A length of 255 would read as a stall, so longer answers throw.
    if (answer->size() >= kStall)
        throw std::length_error("an answer on the tape is at most 254 bytes");
    tape.push_back(static_cast<uint8_t>(answer->size()));
    tape.insert(tape.end(), answer->begin(), answer->end());
}

}  // namespace Fuzz
