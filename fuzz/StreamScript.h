#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace Fuzz {

// The input of the stream targets: a count byte n, then n script bytes, then the bytes of the
// stream, which end where the input ends (a read past them leaves the fuzzer's buffer). Each
// script byte is one step: its top three bits choose the operation, its low five bits are the
// argument.
struct StreamScript {
    struct Step {
        uint8_t operation;  // 0 to 7
        uint8_t argument;   // 0 to 31
    };

    std::vector<Step> steps;
    std::span<const uint8_t> stream;

    static StreamScript Read(std::span<const uint8_t> input);
    // The input that Read gives this back, over the given bytes.
    static std::vector<uint8_t> Write(const std::vector<Step>& steps,
                                      std::span<const uint8_t> stream);
};

// The operations of the bit stream target, with what their argument is.
enum class BitStep : uint8_t {
    ReadBits,       // ReadBits(argument): 1 to 8 bits read, any other count nothing
    ReadU8,         //
    ReadU16,        //
    ReadU32,        //
    PeekBits,       // PeekBits(position, argument + 1)
    Seek,           // SeekTarget(size, argument)
    ReadBytes,      // ReadBytes(argument)
    ReadHugeBytes,  // ReadBytes(0xFFFFFFFF >> argument)
};

// The operations of the 7-bit stream target. The field codecs take bit 0 of the argument as the
// 7-bit flag; byte arrays are 0 to 16 bytes long in steps of two, then 128 to 8,192 in powers of
// two, by the argument's other bits.
enum class SevenBitStep : uint8_t {
    Field16,     // ReadField16
    Field32,     // ReadField32
    FieldBytes,  // ReadFieldBytes
    ViewBits,    // ReadBits(argument + 1) of the 7-bit view (made at the position if none)
    ViewByte,    // ReadByte of the 7-bit view
    NewView,     // a new 7-bit view at the position
    ReadBits,    // ReadBits(argument mod 8 + 1) of the stream: positions between bytes
    Seek,        // SeekTarget(size, argument)
};

template <typename Operation>
StreamScript::Step Do(Operation operation, uint8_t argument = 0)
{
    return {static_cast<uint8_t>(operation), argument};
}

// The count bits (1 to 32) of the bytes from bit position on, most significant first; the bits
// must lie inside the bytes. Bit p is bit 7 - p mod 8 of byte p / 8.
uint32_t BitsAt(std::span<const uint8_t> bytes, uint64_t position, uint32_t count);

// Whether count bits from position on lie inside a stream of size bits.
bool Inside(uint32_t size, uint64_t position, uint64_t count);

// A position to seek to, from the start to twice the stream's size, at any bit.
uint32_t SeekTarget(uint32_t size, uint8_t argument);

// Stops the fuzzer: the reader broke its word at that bit position.
[[noreturn]] void Broken(const char* what, uint64_t position);

}  // namespace Fuzz
