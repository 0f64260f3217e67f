#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace Mirlo::USB::Pcap {

// Fields in a capture's byte order, which is the writer's; ours writes little-endian, as the
// pseudo-header always is. The caller has checked that the fields fit.
class CLittleEndianWriter {
public:
    explicit CLittleEndianWriter(std::span<uint8_t> out) : m_out(out) {}

    void U8(uint8_t value) { m_out[m_at++] = value; }
    void U16(uint16_t value) { Put(value, 2); }
    void U32(uint32_t value) { Put(value, 4); }
    void U64(uint64_t value) { Put(value, 8); }
    std::size_t Written() const { return m_at; }

private:
    void Put(uint64_t value, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            m_out[m_at++] = static_cast<uint8_t>(value >> (8 * i));
    }

    std::span<uint8_t> m_out;
    std::size_t m_at = 0;
};

class CLittleEndianReader {
public:
    explicit CLittleEndianReader(std::span<const uint8_t> in) : m_in(in) {}

    uint8_t U8() { return m_in[m_at++]; }
    uint16_t U16() { return static_cast<uint16_t>(Get(2)); }
    uint32_t U32() { return static_cast<uint32_t>(Get(4)); }
    uint64_t U64() { return Get(8); }

private:
    uint64_t Get(int bytes)
    {
        uint64_t value = 0;
        for (int i = 0; i < bytes; ++i)
            value |= static_cast<uint64_t>(m_in[m_at++]) << (8 * i);
        return value;
    }

    std::span<const uint8_t> m_in;
    std::size_t m_at = 0;
};

}  // namespace Mirlo::USB::Pcap
