/*
 * Parses and writes the input layout of the stream targets, and holds the bit helpers that their
 * checks use. BitsAt reads expected values, Inside bounds a read, SeekTarget turns an argument
 * into a position, and Broken ends the run.
 */
#include "fuzz/StreamScript.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace Fuzz {

StreamScript StreamScript::Read(std::span<const uint8_t> input)
{
    StreamScript script;
    if (input.empty())
        return script;
    // The count byte is clamped to the bytes left, so input {10, a, b} gives two steps and an
    // empty stream.
    const size_t count = std::min<size_t>(input[0], input.size() - 1);
    // Byte 0xA5 (101 00101) becomes operation 5 with argument 5.
    for (const uint8_t byte : input.subspan(1, count))
        script.steps.push_back(
            {static_cast<uint8_t>(byte >> 5), static_cast<uint8_t>(byte & 0x1F)});
    script.stream = input.subspan(1 + count);
    return script;
}

std::vector<uint8_t> StreamScript::Write(const std::vector<Step>& steps,
                                         std::span<const uint8_t> stream)
{
    if (steps.size() > UINT8_MAX)
        throw std::length_error("a stream script has at most 255 steps");
    std::vector<uint8_t> input{static_cast<uint8_t>(steps.size())};
    for (const Step& step : steps)
        input.push_back(static_cast<uint8_t>(step.operation << 5 | (step.argument & 0x1F)));
    input.insert(input.end(), stream.begin(), stream.end());
    return input;
}

uint32_t BitsAt(std::span<const uint8_t> bytes, uint64_t position, uint32_t count)
{
    uint32_t value = 0;
    for (uint64_t p = position; p < position + count; ++p)
        value = value << 1 | ((bytes[p / 8] >> (7 - p % 8)) & 1u);
    return value;
}

bool Inside(uint32_t size, uint64_t position, uint64_t count)
{
    return position + count <= size;
}

uint32_t SeekTarget(uint32_t size, uint8_t argument)
{
    // With size 64 and argument 5 this is 320 / 16 + 5 = 25. The product is taken in 64 bits and
    // the result is capped at UINT32_MAX.
    return static_cast<uint32_t>(
        std::min<uint64_t>(uint64_t{size} * argument / 16 + argument % 8, UINT32_MAX));
}

void Broken(const char* what, uint64_t position)
{
    std::fprintf(stderr, "%s, at bit %llu\n", what, static_cast<unsigned long long>(position));
    std::abort();
}

}  // namespace Fuzz
