/*
 * Decodes one data block out of a frame, encodes one block into a frame, and runs the host's whole
 * per-block work over a package without any transport.
 */
#include "bench/BareDataLoop.h"

#include "package/ByteSum16.h"
#include "protocol/it/TransferMessages.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>

namespace Bench {

using Kesta::Protocol::IT::CReqXfrData;

void CXfrDataSink::Dispatch(Kesta::CBitStreamI& stream, const Kesta::Port::MsgHeader&)
{
    // DoNotOptimize keeps the decoded data from being dropped as unused, and length is kept so
    // that a caller can check that the frame reached this sink.
    CReqXfrData block(*this);
    block.Read(stream);
    benchmark::DoNotOptimize(block.data);
    length = block.length;
}

uint32_t EncodeBlock(Kesta::Port::CProtocolBase& protocol, const uint8_t* data, uint32_t length,
                     uint8_t* frame)
{
    CReqXfrData block(protocol);
    block.length = length;
    block.data = data;
    Kesta::CBitStreamO stream(frame, kFrameSize * 8);
    return block.Write(stream);
}

uint32_t CBareDataLoop::Run(std::span<const uint8_t> package)
{
    uint32_t sum = 0;
    // Every block is kBlockSize bytes except the last, which takes whatever remains of the
    // package.
    for (size_t offset = 0; offset < package.size(); offset += kBlockSize) {
        const auto length =
            static_cast<uint32_t>(std::min<size_t>(kBlockSize, package.size() - offset));
        std::memcpy(m_block.data(), package.data() + offset, length);
        sum += ByteSum16(m_block.data(), length, 0);
        const uint32_t size = EncodeBlock(m_protocol, m_block.data(), length, m_frame.data());
        std::memcpy(m_writeBuffer.data(), m_frame.data(), size);
        // ClobberMemory keeps the copy into the write buffer from being removed as never read.
        benchmark::ClobberMemory();
    }
    return sum;
}

}  // namespace Bench
