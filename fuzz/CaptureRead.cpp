// The reader of USB captures, and the replay's reading of them: whatever the file, what the reader
// hands out is what the file said, written again it reads back the same, and a replay script is
// made of it without a fault.

#include "sim/replay/ReplayScript.h"
#include "usb/pcap/PcapngBlocks.h"
#include "usb/pcap/PcapngReader.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

namespace {

using namespace Mirlo::USB::Pcap;

std::vector<uint8_t> Written(const std::vector<CapturedRecord>& records)
{
    std::vector<uint8_t> file(kSectionHeaderSize + kInterfaceDescriptionSize);
    EncodeFileStart(file);
    for (const CapturedRecord& record : records) {
        std::array<uint8_t, kControlHeaderLength> header{};
        EncodeHeader(record.header, header);
        const PacketBlock block{record.timestamp,
                                std::span(header).first(record.header.Length()),
                                record.data,
                                static_cast<uint32_t>(record.header.Length() + record.data.size()),
                                {}};
        const std::size_t at = file.size();
        file.resize(at + block.Size());
        EncodePacketBlock(block, std::span(file).subspan(at));
    }
    return file;
}

bool Same(const CapturedRecord& a, const CapturedRecord& b)
{
    const UsbPcapHeader& x = a.header;
    const UsbPcapHeader& y = b.header;
    return a.timestamp == b.timestamp && a.data == b.data && x.requestId == y.requestId &&
           x.status == y.status && x.function == y.function && x.info == y.info && x.bus == y.bus &&
           x.device == y.device && x.endpoint == y.endpoint && x.transfer == y.transfer &&
           x.dataLength == y.dataLength &&
           (x.transfer != TransferKind::Control || x.stage == y.stage);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const CaptureContents contents = ReadCapture(std::span(data, size));
    for (const CapturedRecord& record : contents.records)
        if (record.data.size() != record.header.dataLength)
            std::abort();
    // Only what the writer can write: comments are left out, and control stages kept.
    const CaptureContents again = ReadCapture(Written(contents.records));
    if (!again.error.empty() || again.records.size() != contents.records.size())
        std::abort();
    for (std::size_t i = 0; i < again.records.size(); ++i)
        if (!Same(contents.records[i], again.records[i]))
            std::abort();
    (void)Mirlo::USB::Platform::MakeReplayScript(contents);
    return 0;
}
