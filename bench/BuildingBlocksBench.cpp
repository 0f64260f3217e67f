// What one data block costs the host, piece by piece, and the bare loop that does only that work
// for the whole package: the most that the update's data phase could reach on this machine.
#include "package/ByteSum16.h"
#include "protocol/it/TransferMessages.h"
#include "protocol/port/Crc16.h"
#include "protocol/port/PortUSBBase.h"
#include "protocol/port/ProtocolBase.h"
#include "tests/protocol/port/PortTestSupport.h"
#include "tools/builder/PackageBuilder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <vector>

namespace {

using Kesta::Protocol::IT::CReqXfrData;

// A frame of the instrument's largest size, 49,152 bytes, and the data block it carries.
constexpr uint32_t kFrameSize = 49'152;
constexpr uint32_t kBlockSize = kFrameSize - Kesta::Port::CPortUSBBase::kMinFrameSize - 4;

std::vector<uint8_t> Pattern(uint32_t size)
{
    std::vector<uint8_t> bytes(size);
    std::iota(bytes.begin(), bytes.end(), uint8_t{7});
    return bytes;
}

// The image-transfer protocol's slot, decoding every frame as a data block as the instrument does.
class CXfrDataSink : public Kesta::Port::CProtocolBase {
public:
    explicit CXfrDataSink(Kesta::Port::CPortBase& port) : CProtocolBase(&port, 3) {}

    void Dispatch(Kesta::CBitStreamI& stream, const Kesta::Port::MsgHeader&) override
    {
        CReqXfrData block(*this);
        block.Read(stream);
        benchmark::DoNotOptimize(block.data);
        length = block.length;
    }
    uint32_t GetProtocolId() const override { return 2; }

    uint32_t length = 0;
};

uint32_t EncodeBlock(Kesta::Port::CProtocolBase& protocol, const uint8_t* data, uint32_t length,
                     uint8_t* frame)
{
    CReqXfrData block(protocol);
    block.length = length;
    block.data = data;
    Kesta::CBitStreamO stream(frame, kFrameSize * 8);
    return block.Write(stream);
}

void BM_Crc16(benchmark::State& state)
{
    const std::vector<uint8_t> data = Pattern(kFrameSize);
    for (auto _ : state)
        benchmark::DoNotOptimize(Kesta::Port::Crc16(data.data(), data.size()));
    state.SetBytesProcessed(int64_t{state.iterations()} * kFrameSize);
}
BENCHMARK(BM_Crc16);

void BM_ByteSum16(benchmark::State& state)
{
    const std::vector<uint8_t> data = Pattern(kFrameSize);
    for (auto _ : state)
        benchmark::DoNotOptimize(ByteSum16(data.data(), kFrameSize, 0));
    state.SetBytesProcessed(int64_t{state.iterations()} * kFrameSize);
}
BENCHMARK(BM_ByteSum16);

void BM_EncodeXfrData(benchmark::State& state)
{
    Kesta::Port::Test::CTestPort port;
    CXfrDataSink protocol(port);
    const std::vector<uint8_t> data = Pattern(kBlockSize);
    std::vector<uint8_t> frame(kFrameSize);
    for (auto _ : state) {
        benchmark::DoNotOptimize(EncodeBlock(protocol, data.data(), kBlockSize, frame.data()));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t{state.iterations()} * kFrameSize);
}
BENCHMARK(BM_EncodeXfrData);

void BM_DecodeXfrData(benchmark::State& state)
{
    Kesta::Port::Test::CTestPort port;
    CXfrDataSink protocol(port);
    port.RegisterProtocol(&protocol);
    const std::vector<uint8_t> data = Pattern(kBlockSize);
    std::vector<uint8_t> frame(kFrameSize);
    EncodeBlock(protocol, data.data(), kBlockSize, frame.data());
    for (auto _ : state) {
        Kesta::CBitStreamI stream(frame.data(), kFrameSize * 8);
        benchmark::DoNotOptimize(port.OnFrame(stream));
    }
    if (protocol.length != kBlockSize)
        state.SkipWithError("the frame did not decode");
    state.SetBytesProcessed(int64_t{state.iterations()} * kFrameSize);
}
BENCHMARK(BM_DecodeXfrData);

// The host's whole share of the data phase without any transport: each block copied out of the
// package, summed, encoded with its CRC and copied into the write buffer.
void BM_BareDataLoop(benchmark::State& state)
{
    const std::vector<uint8_t> package =
        PackageBuilder::Build(PackageBuilder::DefaultPlan(166, 2934));
    Kesta::Port::Test::CTestPort port;
    CXfrDataSink protocol(port);
    std::vector<uint8_t> block(kBlockSize);
    std::vector<uint8_t> frame(kFrameSize);
    std::vector<uint8_t> writeBuffer(kFrameSize);
    for (auto _ : state) {
        uint32_t sum = 0;
        for (size_t offset = 0; offset < package.size(); offset += kBlockSize) {
            const auto length =
                static_cast<uint32_t>(std::min<size_t>(kBlockSize, package.size() - offset));
            std::memcpy(block.data(), package.data() + offset, length);
            sum += ByteSum16(block.data(), length, 0);
            const uint32_t size = EncodeBlock(protocol, block.data(), length, frame.data());
            std::memcpy(writeBuffer.data(), frame.data(), size);
            benchmark::ClobberMemory();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * package.size()));
}
BENCHMARK(BM_BareDataLoop)->Unit(benchmark::kMillisecond);

}  // namespace
