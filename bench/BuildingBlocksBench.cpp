// What one data block costs the host, piece by piece, and the bare loop that does only that work
// for the whole package: the most that the update's data phase could reach on this machine.
#include "bench/BareDataLoop.h"
#include "package/ByteSum16.h"
#include "protocol/port/Crc16.h"
#include "testkit/PortTestSupport.h"
#include "tools/builder/PackageBuilder.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <numeric>
#include <vector>

namespace {

using Bench::CXfrDataSink;
using Bench::EncodeBlock;
using Bench::kBlockSize;
using Bench::kFrameSize;

// Bytes count up from 7 and wrap past 255 back to 0, so that the data is not one repeated value.
std::vector<uint8_t> Pattern(uint32_t size)
{
    std::vector<uint8_t> bytes(size);
    std::iota(bytes.begin(), bytes.end(), uint8_t{7});
    return bytes;
}

void BM_Crc16(benchmark::State& state)
{
    const std::vector<uint8_t> data = Pattern(kFrameSize);
    for (auto _ : state)
        benchmark::DoNotOptimize(Kesta::Port::Crc16(data.data(), data.size()));
    // Bytes per iteration let the library report a rate; each pass covers one whole frame's worth
    // of bytes.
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
    // The rate is counted by the frame's size, not by the block of data written into it, the same
    // as in the decode benchmark below.
    state.SetBytesProcessed(int64_t{state.iterations()} * kFrameSize);
}
BENCHMARK(BM_EncodeXfrData);

void BM_DecodeXfrData(benchmark::State& state)
{
    Kesta::Port::Test::CTestPort port;
    CXfrDataSink protocol(port);
    // The protocol is registered so that the port's OnFrame can hand the frame to its Dispatch;
    // encoding alone needs no registration.
    port.RegisterProtocol(&protocol);
    const std::vector<uint8_t> data = Pattern(kBlockSize);
    std::vector<uint8_t> frame(kFrameSize);
    // The frame is encoded once, outside the loop. Each iteration then decodes that same frame
    // from a new bit stream that starts at its beginning.
    EncodeBlock(protocol, data.data(), kBlockSize, frame.data());
    for (auto _ : state) {
        Kesta::CBitStreamI stream(frame.data(), kFrameSize * 8);
        benchmark::DoNotOptimize(port.OnFrame(stream));
    }
    // Dispatch is the only place that sets length. A length other than kBlockSize means the frame
    // never reached the sink, so no decode was measured.
    if (protocol.length != kBlockSize)
        state.SkipWithError("the frame did not decode");
    state.SetBytesProcessed(int64_t{state.iterations()} * kFrameSize);
}
BENCHMARK(BM_DecodeXfrData);

// The bare loop over the whole package (Bench::CBareDataLoop).
void BM_BareDataLoop(benchmark::State& state)
{
    const std::vector<uint8_t> package =
        PackageBuilder::Build(PackageBuilder::DefaultPlan(166, 2934));
    Bench::CBareDataLoop loop;
    for (auto _ : state)
        benchmark::DoNotOptimize(loop.Run(package));
    // Each iteration is one pass over the whole package, so the bytes are the iterations times the
    // package's size.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * package.size()));
}
BENCHMARK(BM_BareDataLoop)->Unit(benchmark::kMillisecond);

}  // namespace
